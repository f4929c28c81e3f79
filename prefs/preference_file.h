#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "prefs/locked_file.h"
#include "prefs/preference_text.h"

namespace glyphgrid {

// One line of a store as seen from outside, in UTF-8.
struct PreferenceLine {
    EntryKind kind;
    std::string name;   // group name, comment text or key name
    std::string value;  // a key's value; empty for the other kinds
    bool operator==(const PreferenceLine&) const = default;
};

// An INI-style settings file held as its lines: groups "[name]", comments "; text" and
// keys "name = value". Written back whole at close, with CR LF line ends, by replacing the file
// (LockedFile::replace), so that a save either happens whole or leaves the old file as it was.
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
    // without the UTF-8 mark is ISO-8859-1; it is held as read and compared, read and written
    // back as UTF-8, so that its memory is its size whatever its bytes.
    bool open(const std::filesystem::path& path, std::uint32_t options = 0);
    // Closes, then holds the file for update, waiting a few seconds for another holder; an
    // existing file keeps its content, and a missing one stays missing, until close writes the
    // file with no lines but those written by then. Returns false, leaving the object closed
    // and an existing file untouched, when it cannot be created, opened for writing or locked;
    // lastError() then gives the cause.
    bool create(const std::filesystem::path& path, std::uint32_t options = 0);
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
    // lastError(); the file then keeps its old content, unless only the last step failed
    // (LockedFile::replace). Changes to a read-only store are dropped without a failure.
    bool close();
    // Why the last create or close returned false; empty after one that succeeded. open and
    // create report only their own outcome, not that of the close they begin with.
    std::error_code lastError() const noexcept { return lastError_; }

    // Every line held (groups, comments, keys) in file order, with every change so far; none
    // when closed. For tests and tools: it copies the whole text. Throws std::bad_alloc.
    std::vector<PreferenceLine> lines() const;

  private:
    // The lines in file order, as pieces: a run of the loaded text's lines, or one line made
    // by a write, its texts in added_. Only the text is kept of what was loaded; its lines are
    // parsed again on each walk, so that a file of tiny lines costs no more than its bytes.
    struct Piece {
        std::uint32_t from = 0;  // a run: text_[from, to), both places where lines start
        std::uint32_t to = 0;
        TextSpan name;  // a made line: spans of added_
        TextSpan value;
        EntryKind kind = EntryKind::Key;
        bool made = false;
    };
    // Where a line is: its piece and, in a run, its TextLine::begin.
    struct LinePos {
        std::size_t piece = 0;
        std::uint32_t begin = 0;
    };
    // A line met on a walk.
    struct WalkedLine {
        LinePos pos;
        EntryKind kind;
        bool made;
        TextLine line;  // for a line of a run
    };

    bool isOpen() const noexcept { return file_.isOpen() || path_.has_value(); }
    bool load(LockedFile& file);
    // Calls visit with each line from `from` on until it returns true; returns where it
    // stopped, or the end.
    template <typename Visit>
    LinePos walk(LinePos from, Visit&& visit) const;
    // A line's texts as held: in ISO-8859-1 when inLatin1(line), else in UTF-8.
    std::string_view nameOf(const WalkedLine& line) const noexcept;
    std::string_view valueOf(const WalkedLine& line) const noexcept;
    bool inLatin1(const WalkedLine& line) const noexcept { return latin1_ && !line.made; }
    bool nameMatches(const WalkedLine& line, std::string_view name) const noexcept;
    // The key in the selected section; sectionEnd, if given, is set to where the search
    // stopped, which without the key is where a new key of the section goes.
    std::optional<WalkedLine> findKey(std::string_view key,
                                      LinePos* sectionEnd = nullptr) const noexcept;
    // Only after reserving room: they must not reallocate.
    TextSpan append(std::string_view bytes) noexcept;
    void replaceLine(const WalkedLine& old, const Piece& line) noexcept;
    void insertBefore(LinePos pos, const Piece& line) noexcept;
    void reset() noexcept;

    LockedFile file_;
    std::optional<std::filesystem::path> path_;
    std::string text_;     // the loaded text, as read; it does not change until close
    bool latin1_ = false;  // text_ is ISO-8859-1
    std::string added_;    // every name and value written since
    std::vector<Piece> pieces_;
    std::optional<LinePos> currentGroup_;  // none for the top section
    std::optional<std::string> pendingGroup_;
    bool modified_ = false;
    bool readOnly_ = false;
    bool created_ = false;  // by create: close replaces the old content, written or not
    bool utf8Header_ = false;
    std::uint32_t options_ = 0;
    std::error_code lastError_;
};

}  // namespace glyphgrid
