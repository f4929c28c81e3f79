#include "prefs/preference_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <new>
#include <utility>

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
        options_ = options;
        if (!file.isOpen()) {
            path_ = path;
            utf8Header_ = true;
            return false;
        }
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
    // Converted to UTF-8 only line by line, as it is used: a copy of the whole text in UTF-8
    // would take up to twice its size beside it.
    latin1_ = !utf8Header_;
    utf8Header_ = true;
    pieces_.push_back(Piece{0, static_cast<std::uint32_t>(text_.size()), {}, {}, {}, false});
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

template <typename Visit>
PreferenceFile::LinePos PreferenceFile::walk(LinePos from, Visit&& visit) const {
    for (std::size_t k = from.piece; k < pieces_.size(); ++k) {
        const Piece& piece = pieces_[k];
        if (piece.made) {
            if (visit(WalkedLine{{k, 0}, piece.kind, true, {}})) {
                return {k, 0};
            }
            continue;
        }
        std::uint32_t at = k == from.piece ? from.begin : piece.from;
        while (auto line = parseLine(text_, at, piece.to)) {
            if (visit(WalkedLine{{k, line->begin}, line->kind, false, *line})) {
                return {k, line->begin};
            }
            at = line->next;
        }
    }
    return {pieces_.size(), 0};
}

std::string_view PreferenceFile::nameOf(const WalkedLine& line) const noexcept {
    return line.made ? textOf(added_, pieces_[line.pos.piece].name)
                     : textOf(text_, glyphgrid::nameOf(text_, line.line));
}

std::string_view PreferenceFile::valueOf(const WalkedLine& line) const noexcept {
    return line.made ? textOf(added_, pieces_[line.pos.piece].value)
                     : textOf(text_, glyphgrid::valueOf(text_, line.line));
}

bool PreferenceFile::nameMatches(const WalkedLine& line, std::string_view name) const noexcept {
    return inLatin1(line) ? latin1NamesMatch(nameOf(line), name) : namesMatch(nameOf(line), name);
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
    std::optional<LinePos> found;
    walk({}, [&](const WalkedLine& line) {
        if (line.kind == EntryKind::Group && nameMatches(line, name)) {
            found = line.pos;
            return true;
        }
        return false;
    });
    if (found) {
        currentGroup_ = found;
        pendingGroup_.reset();
        return true;
    }
    try {
        std::string pending(name);
        pendingGroup_ = std::move(pending);
    } catch (const std::bad_alloc&) {
    }
    return false;
}

std::optional<PreferenceFile::WalkedLine> PreferenceFile::findKey(
    std::string_view key, LinePos* sectionEnd) const noexcept {
    std::optional<WalkedLine> found;
    bool groupLine = currentGroup_.has_value();
    const LinePos stop = walk(currentGroup_.value_or(LinePos{}), [&](const WalkedLine& line) {
        if (std::exchange(groupLine, false)) {
            return false;
        }
        if (line.kind == EntryKind::Key && nameMatches(line, key)) {
            found = line;
        }
        return found || line.kind == EntryKind::Group;
    });
    if (sectionEnd != nullptr) {
        *sectionEnd = stop;
    }
    return found;
}

std::int32_t PreferenceFile::readInt(std::string_view key, std::int32_t defaultValue) {
    if (!isOpen() || pendingGroup_) {
        return defaultValue;
    }
    auto found = findKey(key);
    // Digits, signs and blanks are ASCII, so a value reads the same in either encoding.
    return found ? parseInt(valueOf(*found)) : defaultValue;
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
        std::string name(key);  // key may view the written texts, which may move
        std::size_t extra =
            name.size() + number.size() + (pendingGroup_ ? pendingGroup_->size() : 0);
        if (extra > kMaxText - added_.size()) {
            return;  // beyond what spans address: as if out of memory
        }
        added_.reserve(added_.size() + extra);
        // A write adds at most three pieces: a group, and a line that splits a run in two.
        if (pieces_.capacity() < pieces_.size() + 3) {
            pieces_.reserve(std::max(pieces_.size() + 3, pieces_.capacity() * 2));
        }
        if (pendingGroup_) {
            pieces_.push_back(Piece{0, 0, append(*pendingGroup_), {}, EntryKind::Group, true});
            pendingGroup_.reset();
            currentGroup_ = LinePos{pieces_.size() - 1, 0};
        }
        const Piece line{0, 0, append(name), append(number), EntryKind::Key, true};
        LinePos sectionEnd;
        if (auto found = findKey(name, &sectionEnd)) {
            replaceLine(*found, line);
        } else {
            insertBefore(sectionEnd, line);
        }
        modified_ = true;
    } catch (const std::bad_alloc&) {
    }
}

TextSpan PreferenceFile::append(std::string_view bytes) noexcept {
    TextSpan span{static_cast<std::uint32_t>(added_.size()),
                  static_cast<std::uint32_t>(bytes.size())};
    added_.append(bytes);
    return span;
}

// Edits happen after the selected group's line, so they never move the piece that holds it,
// and currentGroup_ stays valid.
void PreferenceFile::replaceLine(const WalkedLine& old, const Piece& line) noexcept {
    const std::size_t k = old.pos.piece;
    const Piece run = pieces_[k];
    if (old.made) {
        pieces_[k] = line;
        return;
    }
    Piece parts[3];
    std::size_t count = 0;
    if (old.line.begin > run.from) {
        parts[count++] = Piece{run.from, old.line.begin, {}, {}, {}, false};
    }
    parts[count++] = line;
    if (old.line.next < run.to) {
        parts[count++] = Piece{old.line.next, run.to, {}, {}, {}, false};
    }
    pieces_[k] = parts[0];
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1, parts + 1, parts + count);
}

void PreferenceFile::insertBefore(LinePos pos, const Piece& line) noexcept {
    const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(pos.piece);
    if (pos.piece == pieces_.size() || pieces_[pos.piece].made ||
        pos.begin == pieces_[pos.piece].from) {
        pieces_.insert(at, line);
        return;
    }
    const Piece run = pieces_[pos.piece];
    const Piece parts[2] = {line, Piece{pos.begin, run.to, {}, {}, {}, false}};
    pieces_[pos.piece].to = pos.begin;
    pieces_.insert(at + 1, parts, parts + 2);
}

std::vector<PreferenceLine> PreferenceFile::lines() const {
    std::vector<PreferenceLine> lines;
    walk({}, [&](const WalkedLine& line) {
        PreferenceLine copy{line.kind, {}, {}};
        if (inLatin1(line)) {
            appendLatin1AsUtf8(copy.name, nameOf(line));
            appendLatin1AsUtf8(copy.value, valueOf(line));
        } else {
            copy.name = nameOf(line);
            copy.value = valueOf(line);
        }
        lines.push_back(std::move(copy));
        return false;
    });
    return lines;
}

bool PreferenceFile::close() {
    std::error_code error;
    if (modified_ && !readOnly_ && !file_.isOpen() && path_) {
        file_ = LockedFile::createForUpdate(*path_, error);
    }
    if ((modified_ || created_) && !readOnly_ && file_.isOpen()) {
        try {
            std::string text;
            if (modified_) {
                TextBuilder builder(text, utf8Header_, options_);
                walk({}, [&](const WalkedLine& line) {
                    builder.add(line.kind, nameOf(line), valueOf(line), inLatin1(line));
                    return false;
                });
            }
            error = file_.replace(text);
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
    latin1_ = false;
    std::string().swap(added_);
    std::vector<Piece>().swap(pieces_);
    currentGroup_.reset();
    pendingGroup_.reset();
    modified_ = false;
    readOnly_ = false;
    created_ = false;
    utf8Header_ = false;
    options_ = 0;
}

}  // namespace glyphgrid
