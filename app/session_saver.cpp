/*
 * Saves the page and the hexnum flag when the session or the run ends. publish() and
 * leaveAsItWas() record what a save must do, toSave() decides from that under the lock, and save()
 * writes the file. saveNow() may come repeatedly until saveAtEnd() sets finished_, after which it
 * reports success without writing.
 */
#include "app/session_saver.h"

#include <utility>

#include "app/error_line.h"
#include "prefs/preference_file.h"

namespace glyphgrid {

SessionSaver::SessionSaver(FilePath path) : path_(std::move(path)) {}

void SessionSaver::publish(const SavedSettings& settings) {
    const std::lock_guard<std::mutex> held(lock_);
    published_ = settings;
    leftUnread_.reset();
}

void SessionSaver::leaveAsItWas(std::error_code cause) {
    const std::lock_guard<std::mutex> held(lock_);
    leftUnread_ = cause;
}

bool SessionSaver::saveNow() {
    // Set before waiting for the lock, so sessionEnded() is already true while another save still
    // holds it.
    sessionEnded_.store(true);
    const std::lock_guard<std::mutex> held(lock_);
    if (finished_) {
        return true;
    }
    const std::optional<SavedSettings> settings = toSave();
    if (!settings) {
        return true;
    }
    // Forgotten before the write: after a failure the file's content is unknown, so the next call
    // must try again even with equal settings.
    saved_.reset();
    if (const std::optional<std::string> failure = save(*settings)) {
        writeErrorLine(*failure);
        return false;
    }
    saved_ = settings;
    return true;
}

std::optional<std::string> SessionSaver::saveAtEnd() {
    const std::lock_guard<std::mutex> held(lock_);
    finished_ = true;
    const std::optional<SavedSettings> settings = toSave();
    return settings ? save(*settings) : std::nullopt;
}

std::optional<SavedSettings> SessionSaver::toSave() {
    if (leftUnread_) {
        if (!saidLeft_) {
            saidLeft_ = true;
            writeErrorLine("glyphgrid: left " + fullPathText(path_) +
                           " as it was, as it could not be read: " + leftUnread_->message());
        }
        return std::nullopt;
    }
    // With page 3 saved, publishing page 3 again writes nothing, while page 5 does; an empty
    // saved_ never equals a published snapshot.
    if (!published_ || saved_ == published_) {
        return std::nullopt;
    }
    return published_;
}

std::optional<std::string> SessionSaver::save(const SavedSettings& settings) const {
    PreferenceFile file;
    bool saved = file.create(path_);
    if (saved) {
        file.selectGroup(kSettingsGroup);
        file.writeInt(kPageKey, settings.page);
        file.writeInt(kHexnumKey, settings.hexnum);
        // Closing can fail too, so its result decides whether the save counts.
        saved = file.close();
    }
    if (saved) {
        return std::nullopt;
    }
    return "glyphgrid: cannot save " + fullPathText(path_) + ": " + file.lastError().message();
}

}  // namespace glyphgrid
