#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "prefs/line_store.h"
#include "prefs/locked_file.h"
#include "prefs/preference_text.h"

namespace glyphgrid {

// An INI-style settings file held as its lines: groups "[name]", comments "; text" and
// keys "name = value". Written back whole at close, with CR LF line ends, by replacing the file
// (LockedFile::replace), so that a save either happens whole or leaves the old file as it was;
// where it cannot be replaced, it is rewritten in place, as LockedFile::replace says.
// Group names and keys match with only ASCII letters case-folded. Nothing throws out of it;
// failures are results.
class PreferenceFile {
  public:
    using enum PreferenceOption;

    PreferenceFile();
    ~PreferenceFile();  // closes as close() does
    PreferenceFile(const PreferenceFile&) = delete;
    PreferenceFile& operator=(const PreferenceFile&) = delete;

    // Closes, then loads an existing file: for update when no one else holds it so, else for
    // reading only (changes are then lost at close). Returns false when it cannot be opened at
    // all; the path is then kept so that a close after writes creates the file. Also false, with
    // the object left closed, when the text does not fit in memory or is 4 GiB or more. A text
    // without the UTF-8 mark is read as ISO-8859-1: its names and values are UTF-8 to every
    // call, and a save writes them so, behind the mark. After a false, lastError() gives the
    // cause and unreadable() says whether a file is there that could not be read.
    bool open(const FilePath& path, std::uint32_t options = 0);
    // Closes, then holds the file for update, waiting a few seconds for another holder; an
    // existing file keeps its content, and a missing one stays missing, until close writes the
    // file with no lines but those written by then. Returns false, leaving the object closed
    // and an existing file untouched, when it cannot be created, opened for writing or locked;
    // lastError() then gives the cause.
    bool create(const FilePath& path, std::uint32_t options = 0);
    // Selects the first group of that name, or the top section for "". Returns false when closed
    // or not found; a name not found is kept and the next write appends it as a new group.
    bool selectGroup(std::string_view name);
    // The key's value in the selected group, read as atoi reads it (0 without leading digits;
    // out-of-range digit strings saturate to INT32_MIN / INT32_MAX). Returns defaultValue when
    // closed, when the selected group was not found, or when the key is missing.
    std::int32_t readInt(std::string_view key, std::int32_t defaultValue);
    // Sets the key in the selected group, adding it at the end of the group when missing.
    // Does nothing when closed or out of memory.
    void writeInt(std::string_view key, std::int32_t value);
    // Writes all lines back if anything was written and the file is not read-only, and always
    // after create (no writes then leave an empty file); then closes. The object is closed
    // afterwards in every case. Returns false when that save failed, with the cause in
    // lastError(); the file then keeps its old content, unless only the last step failed or a
    // rewrite in place was cut short (LockedFile::replace, partlyWrittenCategory()). Changes
    // to a read-only store are dropped without a failure.
    bool close();
    // Why the last open, create or close returned false; empty after one that succeeded, and
    // empty or "No such file or directory" after an open that found no file. open and create
    // report only their own outcome, not that of the close they begin with.
    std::error_code lastError() const noexcept { return lastError_; }
    // True after an open that returned false because a file is there that could not be read:
    // no read permission, an I/O error, too large for memory (4 GiB or more, or no room for
    // it). A save would then replace a content nobody has seen. False for a missing file, one
    // that is no regular file or one behind a refused link; cleared by the next open or create.
    bool unreadable() const noexcept { return unreadable_; }

    // Every line held (groups, comments, keys) in file order, with every change so far; none
    // when closed. For tests and tools: it copies the whole text. Throws std::bad_alloc.
    std::vector<PreferenceLine> lines() const;

  private:
    bool isOpen() const noexcept { return file_.isOpen() || path_.has_value(); }
    bool load(LockedFile& file);
    void reset() noexcept;

    LockedFile file_;
    std::optional<FilePath> path_;
    LineStore entries_;
    std::optional<LineStore::Position> currentGroup_;  // none for the top section
    std::optional<std::string> pendingGroup_;
    bool modified_ = false;
    bool readOnly_ = false;
    bool created_ = false;  // by create: close replaces the old content, written or not
    bool utf8Header_ = false;
    std::uint32_t options_ = 0;
    std::error_code lastError_;
    bool unreadable_ = false;
};

}  // namespace glyphgrid
