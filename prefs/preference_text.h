#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glyphgrid {

enum class EntryKind : std::uint8_t { Group, Comment, Key };

// How the text is written, as bits: key lines as name "=" value without the two spaces, and an
// empty line before every group line but the first. PreferenceFile takes them as its own.
enum PreferenceOption : std::uint32_t { CompactEquals = 1, GroupSpacing = 2 };

// Bytes [offset, offset + size) of a text that a store keeps its lines in.
struct TextSpan {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

inline std::string_view textOf(std::string_view text, TextSpan span) noexcept {
    return text.substr(span.offset, span.size);
}

// True when a and b are equal bytes with only A-Z folded to a-z.
bool namesMatch(std::string_view a, std::string_view b) noexcept;
// namesMatch for a stored text in ISO-8859-1 against a name in UTF-8, without converting:
// true when latin1, taken as UTF-8, would match utf8.
bool latin1NamesMatch(std::string_view latin1, std::string_view utf8) noexcept;

// A non-blank line of a text, as parseLine finds it. Offsets into the text, shorter than 4 GiB.
// Parsing restarts only at the places that begin and next mark, so a text can be cut there
// into runs that parse to the same lines.
struct TextLine {
    EntryKind kind;
    std::uint32_t begin;  // where its parse started: after the blank lines before it
    std::uint32_t start;  // its first byte after leading blanks
    std::uint32_t end;    // where it ends: its terminator, or the end of the text
    std::uint32_t next;   // where the following line's parse starts: past its terminators
};

namespace detail {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// Lines end at CR, LF or a zero byte; every other byte but a few controls is above CR.
inline const char* findLineEnd(const char* p, const char* end) {
    while (p != end &&
           (static_cast<unsigned char>(*p) > '\r' || (*p != '\r' && *p != '\n' && *p != '\0'))) {
        ++p;
    }
    return p;
}

}  // namespace detail

// The first non-blank line of text at or after from, which must be 0 or a line's next; nothing
// when only blank lines are left before to, which must be the text's end or a line's next.
inline std::optional<TextLine> parseLine(std::string_view text, std::uint32_t from,
                                         std::uint32_t to) noexcept {
    const char* const base = text.data();
    const char* const end = base + text.size();
    const char* const stop = base + to;
    const char* p = base + from;
    while (p < stop) {
        const char* begin = p;
        while (p != end && detail::isBlank(*p)) {
            ++p;
        }
        if (p == end) {
            break;
        }
        const char* start = p;
        const char* lineEnd = detail::findLineEnd(p, end);
        // A zero byte ends its line and is consumed with it; CR and LF in any run end lines.
        p = lineEnd;
        if (p != end && *p == '\0') {
            ++p;
        }
        while (p != end && (*p == '\r' || *p == '\n')) {
            ++p;
        }
        if (*start == '\r' || *start == '\n') {
            continue;  // a blank line
        }
        const EntryKind kind = *start == ';'   ? EntryKind::Comment
                               : *start == '[' ? EntryKind::Group
                                               : EntryKind::Key;
        auto at = [base](const char* q) { return static_cast<std::uint32_t>(q - base); };
        return TextLine{kind, at(begin), at(start), at(lineEnd), at(p)};
    }
    return std::nullopt;
}

// The texts of a line that parseLine found in text: a group's name, a comment's text or a
// key's name, and a key's value (empty for the other kinds).
TextSpan nameOf(std::string_view text, const TextLine& line) noexcept;
TextSpan valueOf(std::string_view text, const TextLine& line) noexcept;

// Appends text read as ISO-8859-1 to out as UTF-8: bytes 80-FF become two bytes each.
// Throws std::bad_alloc.
void appendLatin1AsUtf8(std::string& out, std::string_view latin1);

// Builds a file's text a line at a time: the UTF-8 mark and CR LF when utf8Header, then one
// CR LF line per call, in the forms that the options of PreferenceFile choose.
class TextBuilder {
  public:
    TextBuilder(std::string& out, bool utf8Header, std::uint32_t options);
    // Adds the line of name and value, which are UTF-8, or ISO-8859-1 when latin1 (and then
    // written as UTF-8). Throws std::bad_alloc.
    void add(EntryKind kind, std::string_view name, std::string_view value, bool latin1 = false);

  private:
    void addText(std::string_view text, bool latin1);
    std::string& out_;
    std::string_view equals_;
    bool spacing_;
    bool firstGroup_ = true;
};

// The leading number of text as atoi reads it (0 without digits); digit strings beyond the
// 32-bit range saturate to INT32_MIN / INT32_MAX.
std::int32_t parseInt(std::string_view text) noexcept;

}  // namespace glyphgrid
