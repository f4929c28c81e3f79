#include "prefs/preference_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <new>

namespace glyphgrid {
namespace {

constexpr std::size_t kMaxText = UINT32_MAX;

}  // namespace

PreferenceFile::PreferenceFile() = default;

PreferenceFile::~PreferenceFile() {
    close();
}

bool PreferenceFile::open(const std::filesystem::path& path, std::uint32_t options) {
    close();
    lastError_.clear();
    try {
        LockedFile file = LockedFile::openForUpdate(path);
        bool readOnly = false;
        if (!file.isOpen()) {
            file = LockedFile::openForReading(path);
            readOnly = file.isOpen();
        }
        if (!file.isOpen()) {
            path_ = path;
            utf8Header_ = true;
            options_ = options;
            return false;
        }
        options_ = options;
        if (!load(file)) {
            reset();
            return false;
        }
        file_ = std::move(file);
        readOnly_ = readOnly;
        return true;
    } catch (const std::bad_alloc&) {
        // Failing beats a later close replacing the file with an empty store.
        reset();
        return false;
    }
}

bool PreferenceFile::load(LockedFile& file) {
    utf8Header_ = false;
    std::uint64_t size = file.size().value_or(0);
    std::uint64_t textSize = size;
    if (size >= 3) {
        char mark[3];
        if (file.read(mark) == 3 && mark[0] == '\xEF' && mark[1] == '\xBB' && mark[2] == '\xBF') {
            utf8Header_ = true;
            textSize = size - 3;
        } else if (!file.rewind()) {
            return false;
        }
    }
    if (textSize == 0) {
        return true;
    }
    // Lines are kept as 32-bit spans of the text, so larger texts count as too large to load.
    if (textSize > kMaxText) {
        return false;
    }
    text_.assign(static_cast<std::size_t>(textSize), '\0');
    text_.resize(file.read(text_));
    if (!utf8Header_) {
        text_ = latin1ToUtf8(text_);
        utf8Header_ = true;
        if (text_.size() > kMaxText) {
            return false;
        }
    }
    parseEntries(text_, entries_);
    return true;
}

bool PreferenceFile::create(const std::filesystem::path& path, std::uint32_t options) {
    close();
    file_ = LockedFile::createForUpdate(path, lastError_);
    if (!file_.isOpen()) {
        return false;
    }
    utf8Header_ = true;
    options_ = options;
    created_ = true;
    return true;
}

bool PreferenceFile::selectGroup(std::string_view name) {
    if (!isOpen()) {
        return false;
    }
    if (name.empty()) {
        currentGroup_ = kTop;
        pendingGroup_.reset();
        return true;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].kind == EntryKind::Group &&
            namesMatch(textOf(text_, entries_[i].name), name)) {
            currentGroup_ = i;
            pendingGroup_.reset();
            return true;
        }
    }
    try {
        std::string pending(name);
        pendingGroup_ = std::move(pending);
    } catch (const std::bad_alloc&) {
    }
    return false;
}

std::size_t PreferenceFile::findKey(std::string_view key) const noexcept {
    for (std::size_t i = currentGroup_ == kTop ? 0 : currentGroup_ + 1; i < entries_.size(); ++i) {
        const PreferenceEntry& e = entries_[i];
        if (e.kind == EntryKind::Group) {
            break;
        }
        if (e.kind == EntryKind::Key && namesMatch(textOf(text_, e.name), key)) {
            return i;
        }
    }
    return kTop;
}

// Where a new key of the selected section goes: before the next group, or at the end.
std::size_t PreferenceFile::sectionEnd() const noexcept {
    std::size_t i = currentGroup_ == kTop ? 0 : currentGroup_ + 1;
    while (i < entries_.size() && entries_[i].kind != EntryKind::Group) {
        ++i;
    }
    return i;
}

std::int32_t PreferenceFile::readInt(std::string_view key, std::int32_t defaultValue) {
    if (!isOpen() || pendingGroup_) {
        return defaultValue;
    }
    std::size_t i = findKey(key);
    return i == kTop ? defaultValue : parseInt(textOf(text_, entries_[i].value));
}

void PreferenceFile::writeInt(std::string_view key, std::int32_t value) {
    if (!isOpen()) {
        return;
    }
    char digits[16];
    auto formatted = std::to_chars(digits, digits + sizeof digits, value);
    const std::string_view number(digits, static_cast<std::size_t>(formatted.ptr - digits));
    try {
        // Everything that can fail comes first, so that a failure leaves the store as it was.
        std::string name(key);  // key may view our own text, which may move
        std::size_t extra =
            name.size() + number.size() + (pendingGroup_ ? pendingGroup_->size() : 0);
        if (extra > kMaxText - text_.size()) {
            return;  // beyond what spans address: as if out of memory
        }
        text_.reserve(text_.size() + extra);
        if (entries_.capacity() < entries_.size() + 2) {
            entries_.reserve(std::max(entries_.size() + 2, entries_.capacity() * 2));
        }
        if (pendingGroup_) {
            entries_.push_back({EntryKind::Group, append(*pendingGroup_), {}});
            pendingGroup_.reset();
            currentGroup_ = entries_.size() - 1;
        }
        std::size_t i = findKey(name);
        PreferenceEntry entry{EntryKind::Key, append(name), append(number)};
        if (i != kTop) {
            entries_[i] = entry;
        } else {
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(sectionEnd()), entry);
        }
        modified_ = true;
    } catch (const std::bad_alloc&) {
    }
}

// Only after a reserve: it must not reallocate.
TextSpan PreferenceFile::append(std::string_view bytes) noexcept {
    TextSpan span{static_cast<std::uint32_t>(text_.size()),
                  static_cast<std::uint32_t>(bytes.size())};
    text_.append(bytes);
    return span;
}

PreferenceLine PreferenceFile::line(std::size_t i) const noexcept {
    const PreferenceEntry& e = entries_[i];
    return {e.kind, textOf(text_, e.name), textOf(text_, e.value)};
}

bool PreferenceFile::close() {
    std::error_code error;
    if (modified_ && !readOnly_ && !file_.isOpen() && path_) {
        file_ = LockedFile::createForUpdate(*path_, error);
    }
    if ((modified_ || created_) && !readOnly_ && file_.isOpen()) {
        try {
            error = file_.replace(modified_ ? buildText(text_, entries_, utf8Header_, options_)
                                            : std::string());
        } catch (const std::bad_alloc&) {
            // Nothing written: the file keeps its content.
            error = std::make_error_code(std::errc::not_enough_memory);
        }
    }
    reset();
    lastError_ = error;
    return !error;
}

void PreferenceFile::reset() noexcept {
    file_.close();
    path_.reset();
    std::string().swap(text_);
    std::vector<PreferenceEntry>().swap(entries_);
    currentGroup_ = kTop;
    pendingGroup_.reset();
    modified_ = false;
    readOnly_ = false;
    created_ = false;
    utf8Header_ = false;
    options_ = 0;
}

}  // namespace glyphgrid
