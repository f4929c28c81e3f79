// The one save for a session that ends under the program (the display goes away, an exit()
// meanwhile, the user logs off), whichever path hears of it first. Those paths may run on a
// thread of the toolkit's own while the loop's thread goes on, so what they save is a snapshot
// the loop's thread publishes, never the shell's own state, and every save, the run's end's
// included, goes through one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "prefs/file_path.h"

namespace glyphgrid {

// The settings file's group, and its keys: the page and the hexnum flag.
inline constexpr const char* kSettingsGroup = "general";
inline constexpr const char* kPageKey = "encoding";
inline constexpr const char* kHexnumKey = "hexnum";

// What a save writes.
struct SavedSettings {
    std::int32_t page = 0;
    std::int32_t hexnum = 0;
    bool operator==(const SavedSettings&) const = default;
};

class SessionSaver {
  public:
    explicit SessionSaver(FilePath path);
    SessionSaver(const SessionSaver&) = delete;
    SessionSaver& operator=(const SessionSaver&) = delete;

    // What a save from now on keeps; until the first call of this or leaveAsItWas() there is
    // nothing to save.
    void publish(const SavedSettings& settings);
    // A save from now on, until the next publish(), leaves the file as it was and says so once,
    // in one line on stderr naming its full path and cause, why it could not be read.
    void leaveAsItWas(std::error_code cause);

    // The session ends: saves the snapshot published last, unless the file holds it from an
    // earlier call already. Any thread; a call meanwhile waits. A failure goes to stderr alone,
    // in one line naming the file's full path and the cause. Returns false only when that save
    // failed; true also when there is nothing to save and once the run's end has saved, after
    // which nothing is saved here any more.
    bool saveNow();

    // The run's end, on the loop's thread: saves the snapshot published last unless the
    // session's end saved it already, and ends the session's saves. Returns the failure's line
    // (full path and cause), not yet written anywhere; nothing when the file holds it or is
    // left as it was.
    std::optional<std::string> saveAtEnd();

    // Whether saveNow() has been called: from then on nobody may be left to close a box.
    bool sessionEnded() const noexcept { return sessionEnded_.load(); }

  private:
    // Writes the file; the failure's line, or nothing. Called with lock_ held.
    std::optional<std::string> save(const SavedSettings& settings) const;
    // What a save must write now: nothing when nothing was published or the file holds it
    // already, nor while the file is left as it was, which it says once. Called with lock_ held.
    std::optional<SavedSettings> toSave();

    const FilePath path_;
    std::mutex lock_;
    std::optional<SavedSettings> published_;
    std::optional<std::error_code> leftUnread_;  // instead of published_, while set
    bool saidLeft_ = false;
    std::optional<SavedSettings> saved_;  // what the session's end saved, while the file holds it
    bool finished_ = false;
    std::atomic<bool> sessionEnded_{false};
};

}  // namespace glyphgrid
