/*
 * Keeps a settings text as an ordered list of pieces and edits that list, not the text. load()
 * lays one run over the whole text; each write then puts a made entry between runs or in place of
 * a line, with its bytes in added_. Lookups and copies go through walk(), which parses a run's
 * lines anew, and findKey() yields the positions that setKey() and insertKey() take. reserve() has
 * to come before the noexcept edits, where a failed allocation would end the process.
 */
#include "prefs/line_store.h"

#include <algorithm>
#include <utility>

namespace glyphgrid {

bool LineStore::load(std::string text, bool latin1) {
    // Clearing first means that a text refused for its length leaves an empty store, not the old
    // one.
    clear();
    if (text.size() > kMaxText) {
        return false;
    }
    if (!text.empty()) {
        // This can throw, so it comes before text_ is set. An empty text gets no piece, so each
        // run holds at least one byte.
        pieces_.push_back(Piece{0, static_cast<std::uint32_t>(text.size()), {}, {}, {}, false});
    }
    text_ = std::move(text);
    latin1_ = latin1;
    return true;
}

void LineStore::clear() noexcept {
    // Swapping with a temporary frees the memory, whereas clear() may keep the capacity.
    std::string().swap(text_);
    latin1_ = false;
    std::string().swap(added_);
    std::vector<Piece>().swap(pieces_);
}

template <typename Visit>
LineStore::Position LineStore::walk(Position from, Visit&& visit) const {
    for (std::size_t k = from.piece; k < pieces_.size(); ++k) {
        const Piece& piece = pieces_[k];
        if (piece.made) {
            if (visit(Entry{Position(k, 0), piece.kind, true, {}})) {
                return Position(k, 0);
            }
            continue;
        }
        // Only the first piece can be entered midway; each later run is parsed from its own start.
        std::uint32_t next = k == from.piece ? from.begin : piece.from;
        while (auto line = parseLine(text_, next, piece.to)) {
            if (visit(Entry{Position(k, line->begin), line->kind, false, *line})) {
                return Position(k, line->begin);
            }
            next = line->next;
        }
    }
    return Position(pieces_.size(), 0);
}

std::string_view LineStore::nameOf(const Entry& entry) const noexcept {
    return entry.made ? textOf(added_, pieces_[entry.pos.piece].name)
                      : textOf(text_, glyphgrid::nameOf(text_, entry.line));
}

std::string_view LineStore::valueOf(const Entry& entry) const noexcept {
    return entry.made ? textOf(added_, pieces_[entry.pos.piece].value)
                      : textOf(text_, glyphgrid::valueOf(text_, entry.line));
}

// The choice is made per entry, because entries written since the load are UTF-8 even when the
// loaded text is not.
bool LineStore::nameMatches(const Entry& entry, std::string_view name) const noexcept {
    return inLatin1(entry) ? latin1NamesMatch(nameOf(entry), name)
                           : namesMatch(nameOf(entry), name);
}

std::optional<LineStore::Position> LineStore::findGroup(std::string_view name) const noexcept {
    std::optional<Position> found;
    walk({}, [&](const Entry& entry) {
        if (entry.kind == EntryKind::Group && nameMatches(entry, name)) {
            found = entry.pos;
        }
        return found.has_value();
    });
    return found;
}

LineStore::KeyLookup LineStore::findKey(std::optional<Position> group,
                                        std::string_view key) const noexcept {
    KeyLookup lookup;
    bool groupEntry = group.has_value();
    lookup.sectionEnd = walk(group.value_or(Position{}), [&](const Entry& entry) {
        // The walk starts on the group's own entry, which is passed over once; otherwise it would
        // count as the next group and end the section at once.
        if (std::exchange(groupEntry, false)) {
            return false;
        }
        if (entry.kind == EntryKind::Key && nameMatches(entry, key)) {
            lookup.key = entry.pos;
        }
        // A found key also stops the walk, so sectionEnd is then that key's position and marks the
        // section's end only when key is empty.
        return lookup.key || entry.kind == EntryKind::Group;
    });
    return lookup;
}

std::int32_t LineStore::intValue(Position key) const noexcept {
    std::int32_t value = 0;
    walk(key, [&](const Entry& entry) {
        // Digits, signs and blanks are ASCII, so a value reads the same in either encoding.
        value = parseInt(valueOf(entry));
        return true;
    });
    return value;
}

bool LineStore::reserve(std::size_t textBytes) {
    // Subtracting avoids the overflow that adding the two sizes could cause.
    if (textBytes > kMaxText - added_.size()) {
        return false;
    }
    added_.reserve(added_.size() + textBytes);
    // A write adds at most three pieces: a group, and a key that splits a run in two.
    if (pieces_.capacity() < pieces_.size() + 3) {
        // At least doubling the capacity keeps a long series of writes from moving all the pieces
        // each time.
        pieces_.reserve(std::max(pieces_.size() + 3, pieces_.capacity() * 2));
    }
    return true;
}

// Spans hold offsets, not pointers, so they stay good when added_ moves. Replaced texts are not
// removed, so added_ grows until clear().
TextSpan LineStore::append(std::string_view bytes) noexcept {
    TextSpan span{static_cast<std::uint32_t>(added_.size()),
                  static_cast<std::uint32_t>(bytes.size())};
    added_.append(bytes);
    return span;
}

LineStore::Piece LineStore::madeKey(std::string_view name, std::string_view value) noexcept {
    const TextSpan nameSpan = append(name);
    return Piece{0, 0, nameSpan, append(value), EntryKind::Key, true};
}

LineStore::Position LineStore::appendGroup(std::string_view name) noexcept {
    pieces_.push_back(Piece{0, 0, append(name), {}, EntryKind::Group, true});
    return Position(pieces_.size() - 1, 0);
}

// A made entry is swapped in place. A line in a run splits it: with a run of [0, 30) and the key's
// line at [10, 18), the pieces become [0, 10), the new entry and [18, 30). An empty side is left
// out, so a key that fills its run just replaces it.
void LineStore::setKey(Position key, std::string_view name, std::string_view value) noexcept {
    const std::size_t k = key.piece;
    const Piece run = pieces_[k];
    if (run.made) {
        pieces_[k] = madeKey(name, value);
        return;
    }
    const TextLine line = *parseLine(text_, key.begin, run.to);
    Piece parts[3];
    std::size_t count = 0;
    if (key.begin > run.from) {
        parts[count++] = Piece{run.from, key.begin, {}, {}, {}, false};
    }
    parts[count++] = madeKey(name, value);
    if (line.next < run.to) {
        parts[count++] = Piece{line.next, run.to, {}, {}, {}, false};
    }
    // The first part takes the run's slot and the rest go in behind it, so the list grows by two
    // pieces at most.
    pieces_[k] = parts[0];
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1, parts + 1, parts + count);
}

void LineStore::insertKey(Position before, std::string_view name, std::string_view value) noexcept {
    const Piece line = madeKey(name, value);
    const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(before.piece);
    // No split is needed at the end of the list, before a made entry or at the start of a run. The
    // end is tested first, since there is no piece to read there.
    if (before.piece == pieces_.size() || pieces_[before.piece].made ||
        before.begin == pieces_[before.piece].from) {
        pieces_.insert(at, line);
        return;
    }
    // Copied before the run is cut, because its old end is needed for the second half: inserting
    // at 10 in [0, 30) gives [0, 10), the new entry and [10, 30).
    const Piece run = pieces_[before.piece];
    const Piece parts[2] = {line, Piece{before.begin, run.to, {}, {}, {}, false}};
    pieces_[before.piece].to = before.begin;
    pieces_.insert(at + 1, parts, parts + 2);
}

void LineStore::build(TextBuilder& builder) const {
    walk({}, [&](const Entry& entry) {
        builder.add(entry.kind, nameOf(entry), valueOf(entry), inLatin1(entry));
        return false;
    });
}

std::vector<PreferenceLine> LineStore::lines() const {
    std::vector<PreferenceLine> lines;
    walk({}, [&](const Entry& entry) {
        PreferenceLine line{entry.kind, {}, {}};
        if (inLatin1(entry)) {
            appendLatin1AsUtf8(line.name, nameOf(entry));
            appendLatin1AsUtf8(line.value, valueOf(entry));
        } else {
            line.name = nameOf(entry);
            line.value = valueOf(entry);
        }
        lines.push_back(std::move(line));
        return false;
    });
    return lines;
}

}  // namespace glyphgrid
