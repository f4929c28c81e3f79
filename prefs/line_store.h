#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/preference_text.h"

namespace glyphgrid {

// One line of a store as seen from outside, in UTF-8.
struct PreferenceLine {
    EntryKind kind;
    std::string name;   // group name, comment text or key name
    std::string value;  // a key's value; empty for the other kinds
    bool operator==(const PreferenceLine&) const = default;
};

// The lines of a settings text as an ordered list of entries (groups, comments, keys), of which
// only the text is kept: a loaded text's lines are parsed again wherever they are walked, and
// each write is a piece of its own between runs of them, so a file of tiny lines costs no more
// than its bytes. A text without the mark stays in ISO-8859-1 and is taken as UTF-8 line by
// line, where it is compared, copied or built. Names match as namesMatch says.
class LineStore {
  public:
    // Texts are addressed with 32-bit offsets: a loaded text may be up to this many bytes, and
    // the texts written since as many again.
    static constexpr std::size_t kMaxText = UINT32_MAX;

    // An entry of the list, or its end. A position stays valid across edits after it and is
    // spoiled by an edit before or at it.
    class Position {
      public:
        Position() = default;  // the first entry

      private:
        friend class LineStore;
        Position(std::size_t piece, std::uint32_t begin) : piece(piece), begin(begin) {}
        std::size_t piece = 0;
        std::uint32_t begin = 0;  // in a run of the loaded text: where the line's parse starts
    };

    // Takes text, in UTF-8 or, when latin1, in ISO-8859-1, as the whole list, in place of
    // what the store held. Returns false when it is longer than kMaxText, and throws
    // std::bad_alloc; the store then holds nothing.
    bool load(std::string text, bool latin1);
    // Drops every entry and text, and the memory they took.
    void clear() noexcept;

    // The first group entry whose name matches, or nothing.
    std::optional<Position> findGroup(std::string_view name) const noexcept;
    struct KeyLookup {
        std::optional<Position> key;  // the first matching key entry of the section
        Position sectionEnd;          // where the section ends: where a new key of it goes
    };
    // Looks key up in the section of group (the top section for none): the entries after it up
    // to the next group entry or the end of the list, comments passed over.
    KeyLookup findKey(std::optional<Position> group, std::string_view key) const noexcept;
    // The value of the key entry at key, as parseInt reads it.
    std::int32_t intValue(Position key) const noexcept;

    // Makes room for the writes that follow (at most one appendGroup and one setKey or
    // insertKey) with texts of textBytes bytes in all, so that they cannot fail. Returns false
    // when that would pass kMaxText; throws std::bad_alloc; the store is unchanged either way.
    bool reserve(std::size_t textBytes);
    // The edits, after a reserve that covers them. appendGroup adds a group entry at the end of
    // the list and returns where; setKey gives the key entry at key a new name and value in its
    // place; insertKey puts a new key entry before the entry at before (or at the end).
    Position appendGroup(std::string_view name) noexcept;
    void setKey(Position key, std::string_view name, std::string_view value) noexcept;
    void insertKey(Position before, std::string_view name, std::string_view value) noexcept;

    // Adds every entry to builder, in list order. Throws std::bad_alloc.
    void build(TextBuilder& builder) const;
    // Every entry, in list order, copied out in UTF-8. Throws std::bad_alloc.
    std::vector<PreferenceLine> lines() const;

  private:
    // A run of the loaded text's lines, or one entry made by a write, its texts in added_.
    struct Piece {
        std::uint32_t from = 0;  // a run: text_[from, to), both places where lines start
        std::uint32_t to = 0;
        TextSpan name;  // a made entry: spans of added_
        TextSpan value;
        EntryKind kind = EntryKind::Key;
        bool made = false;
    };
    // An entry met on a walk.
    struct Entry {
        Position pos;
        EntryKind kind;
        bool made;
        TextLine line;  // for an entry of a run
    };

    // Calls visit with each entry from `from` on until it returns true; returns where it
    // stopped, or the end.
    template <typename Visit>
    Position walk(Position from, Visit&& visit) const;
    // An entry's texts as held: in ISO-8859-1 when inLatin1(entry), else in UTF-8.
    std::string_view nameOf(const Entry& entry) const noexcept;
    std::string_view valueOf(const Entry& entry) const noexcept;
    bool inLatin1(const Entry& entry) const noexcept { return latin1_ && !entry.made; }
    bool nameMatches(const Entry& entry, std::string_view name) const noexcept;
    Piece madeKey(std::string_view name, std::string_view value) noexcept;
    TextSpan append(std::string_view bytes) noexcept;

    std::string text_;     // the loaded text, as read; it does not change until clear
    bool latin1_ = false;  // text_ is ISO-8859-1
    std::string added_;    // every name and value written since
    std::vector<Piece> pieces_;
};

}  // namespace glyphgrid
