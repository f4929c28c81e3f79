/*
 * Loads a settings file into entries_, reads and changes integers there, and writes the whole text
 * back only in close. open and create both begin with close, so one object can go from file to
 * file. The object counts as open with either a held file_ or just a remembered path_, for which
 * close obtains the file once something was written. selectGroup sets the place where readInt and
 * writeInt work.
 */
#include "prefs/preference_file.h"

#include <charconv>
#include <cstdint>
#include <new>
#include <utility>

namespace glyphgrid {

PreferenceFile::PreferenceFile() = default;

PreferenceFile::~PreferenceFile() {
    close();
}

bool PreferenceFile::open(const FilePath& path, std::uint32_t options) {
    close();
    lastError_.clear();
    unreadable_ = false;
    try {
        LockedFile file = LockedFile::openForUpdate(path);
        bool readOnly = false;
        if (!file.isOpen()) {
            file = LockedFile::openForReading(path, lastError_);
            readOnly = file.isOpen();
        }
        options_ = options;
        if (!file.isOpen()) {
            unreadable_ = LockedFile::foundButUnreadable(lastError_);
            // From here isOpen() is true through path_ alone, although the result is false: writes
            // gather in entries_ until close.
            path_ = path;
            utf8Header_ = true;
            return false;
        }
        // openForReading can succeed on its second try and still leave the cause of the first in
        // lastError_.
        lastError_.clear();
        if (!load(file)) {
            reset();
            unreadable_ = true;
            return false;
        }
        file_ = std::move(file);
        readOnly_ = readOnly;
        return true;
    } catch (const std::bad_alloc&) {
        // Failing beats a later close replacing the file with an empty store.
        reset();
        lastError_ = std::make_error_code(std::errc::not_enough_memory);
        unreadable_ = true;
        return false;
    }
}

bool PreferenceFile::load(LockedFile& file) {
    utf8Header_ = false;
    const std::uint64_t size = file.size().value_or(0);
    std::uint64_t textSize = size;
    if (size >= 3) {
        char mark[3];
        // A 10-byte file with the mark has 7 bytes of text, read on from offset 3. Without the
        // mark these three bytes are text themselves, so the position must go back to the start.
        if (file.read(mark) == 3 && mark[0] == '\xEF' && mark[1] == '\xBB' && mark[2] == '\xBF') {
            utf8Header_ = true;
            textSize = size - 3;
        } else if (!file.rewind()) {
            lastError_ = std::make_error_code(std::errc::io_error);
            return false;
        }
    }
    if (textSize == 0) {
        return true;
    }
    if (textSize > LineStore::kMaxText) {
        lastError_ = std::make_error_code(std::errc::file_too_large);
        return false;
    }
    std::string text(static_cast<std::size_t>(textSize), '\0');
    if (file.read(text) != text.size()) {
        // The size was taken under the lock, so a short read is an I/O error.
        lastError_ = std::make_error_code(std::errc::io_error);
        return false;
    }
    // Without the mark the text is ISO-8859-1, which the entries take as UTF-8 line by line.
    const bool latin1 = !utf8Header_;
    // Set only after latin1 was taken from it. The entries are now UTF-8, and a save without the
    // mark would be read as ISO-8859-1 next time.
    utf8Header_ = true;
    return entries_.load(std::move(text), latin1);
}

bool PreferenceFile::create(const FilePath& path, std::uint32_t options) {
    close();
    unreadable_ = false;
    file_ = LockedFile::createForUpdate(path, lastError_);
    if (!file_.isOpen()) {
        return false;
    }
    utf8Header_ = true;
    options_ = options;
    // The old content is never loaded, so close must replace it even if modified_ stays false.
    created_ = true;
    return true;
}

bool PreferenceFile::selectGroup(std::string_view name) {
    if (!isOpen()) {
        return false;
    }
    if (name.empty()) {
        currentGroup_.reset();
        pendingGroup_.reset();
        return true;
    }
    if (auto group = entries_.findGroup(name)) {
        currentGroup_ = group;
        pendingGroup_.reset();
        return true;
    }
    // currentGroup_ still names the earlier group after this, so readInt and writeInt must look at
    // pendingGroup_ first.
    try {
        std::string pending(name);
        pendingGroup_ = std::move(pending);
    } catch (const std::bad_alloc&) {
    }
    return false;
}

std::int32_t PreferenceFile::readInt(std::string_view key, std::int32_t defaultValue) {
    if (!isOpen() || pendingGroup_) {
        return defaultValue;
    }
    const auto lookup = entries_.findKey(currentGroup_, key);
    return lookup.key ? entries_.intValue(*lookup.key) : defaultValue;
}

void PreferenceFile::writeInt(std::string_view key, std::int32_t value) {
    if (!isOpen()) {
        return;
    }
    // The longest value, -2147483648, takes 11 characters. to_chars adds no terminator, so the
    // length comes from its end pointer.
    char digits[16];
    const auto formatted = std::to_chars(digits, digits + sizeof digits, value);
    const std::string_view text(digits, static_cast<std::size_t>(formatted.ptr - digits));
    try {
        // Room first, so that running out of it leaves the store as it was.
        const std::size_t group = pendingGroup_ ? pendingGroup_->size() : 0;
        // A pending group "View", key "zoom" and value 150 ask for 4 + 4 + 3 = 11.
        if (!entries_.reserve(group + key.size() + text.size())) {
            return;  // beyond what the store addresses: as if out of memory
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    if (pendingGroup_) {
        currentGroup_ = entries_.appendGroup(*pendingGroup_);
        pendingGroup_.reset();
    }
    const auto lookup = entries_.findKey(currentGroup_, key);
    if (lookup.key) {
        entries_.setKey(*lookup.key, key, text);
    } else {
        entries_.insertKey(lookup.sectionEnd, key, text);
    }
    modified_ = true;
}

bool PreferenceFile::close() {
    std::error_code error;
    // If this fails, file_ stays closed, the save below is skipped and error keeps the cause.
    if (modified_ && !readOnly_ && !file_.isOpen() && path_) {
        file_ = LockedFile::createForUpdate(*path_, error);
    }
    if ((modified_ || created_) && !readOnly_ && file_.isOpen()) {
        try {
            std::string text;
            if (modified_) {
                TextBuilder builder(text, utf8Header_, options_);
                entries_.build(builder);
            }
            error = file_.replace(text);
        } catch (const std::bad_alloc&) {
            // Nothing written: the file keeps its content.
            error = std::make_error_code(std::errc::not_enough_memory);
        }
    }
    // Must follow the save, which needs file_ and entries_. With the flags cleared, a second close
    // writes nothing and returns true.
    reset();
    lastError_ = error;
    return !error;
}

std::vector<PreferenceLine> PreferenceFile::lines() const {
    return entries_.lines();
}

// Leaves lastError_ and unreadable_ alone: when load fails, open calls this after the cause was
// stored.
void PreferenceFile::reset() noexcept {
    file_.close();
    path_.reset();
    entries_.clear();
    currentGroup_.reset();
    pendingGroup_.reset();
    modified_ = false;
    readOnly_ = false;
    created_ = false;
    utf8Header_ = false;
    options_ = 0;
}

}  // namespace glyphgrid
