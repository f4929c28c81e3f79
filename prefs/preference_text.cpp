/*
 * Translates between the text of a settings file and its parts. Names and values are located as
 * offsets into the text, so reading copies nothing, and TextBuilder goes the other way, from parts
 * to lines. Text still in ISO-8859-1 can be compared with UTF-8 names as it stands and is
 * converted only when it is written out.
 */
#include "prefs/preference_text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace glyphgrid {
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// Bytes from 80 up pass unchanged, so folding cannot damage a UTF-8 sequence, and the result does
// not depend on the locale.
char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isHigh(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

TextSpan spanOf(std::string_view text, const char* from, const char* to) {
    return {static_cast<std::uint32_t>(from - text.data()), static_cast<std::uint32_t>(to - from)};
}

}  // namespace

bool namesMatch(std::string_view a, std::string_view b) noexcept {
    // The sizes must be compared first, because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldAscii(x) == foldAscii(y);
           });
}

bool latin1NamesMatch(std::string_view latin1, std::string_view utf8) noexcept {
    // Each byte is one or two in UTF-8, so a name shorter or more than twice as long never matches.
    if (utf8.size() < latin1.size() || utf8.size() > 2 * latin1.size()) {
        return false;
    }
    auto q = utf8.begin();
    for (char c : latin1) {
        // The size test above is not enough: high bytes use up two bytes each, so utf8 can end
        // while latin1 still has characters.
        if (q == utf8.end()) {
            return false;
        }
        if (!isHigh(c)) {
            if (foldAscii(c) != foldAscii(*q++)) {
                return false;
            }
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        // Compares with the two bytes that b would become: E9 gives C0 | 3 = C3 and 80 | 29 = A9.
        // Accented letters are not case-folded, so E9 does not match the pair for C9.
        if (utf8.end() - q < 2 || *q != static_cast<char>(0xC0 | (b >> 6)) ||
            q[1] != static_cast<char>(0x80 | (b & 0x3F))) {
            return false;
        }
        q += 2;
    }
    // Rejects a longer name that begins alike: "ab" against "abc" passes the size test but leaves
    // the "c" over.
    return q == utf8.end();
}

TextSpan nameOf(std::string_view text, const TextLine& line) noexcept {
    const char* p = text.data() + line.start;
    const char* const lineEnd = text.data() + line.end;
    switch (line.kind) {
        case EntryKind::Comment: {
            const char* start = p + 1;
            // Drops one space only, the one TextBuilder writes after the semicolon, so deeper
            // indentation survives loading and saving.
            if (start != lineEnd && *start == ' ') {
                ++start;
            }
            return spanOf(text, start, lineEnd);
        }
        case EntryKind::Group:
            // The name stops at the first bracket, so "[a]b]" gives "a"; without a closing bracket
            // it runs to the end of the line.
            return spanOf(text, p + 1, std::find(p + 1, lineEnd, ']'));
        case EntryKind::Key:
            break;
    }
    // A line without an equals sign is all name. For "width = 80" the search stops at the sign and
    // the loop takes the blank before it; for "=5" the name is empty.
    const char* nameEnd = std::find(p, lineEnd, '=');
    while (nameEnd != p && detail::isBlank(nameEnd[-1])) {
        --nameEnd;
    }
    return spanOf(text, p, nameEnd);
}

TextSpan valueOf(std::string_view text, const TextLine& line) noexcept {
    if (line.kind != EntryKind::Key) {
        return {};
    }
    const char* const lineEnd = text.data() + line.end;
    // The first equals sign divides the line, so "a=b=c" has the value "b=c". Blanks after the
    // sign are skipped, those at the line's end are kept, and without a sign the value is empty.
    const char* valueStart = std::find(text.data() + line.start, lineEnd, '=');
    if (valueStart != lineEnd) {
        ++valueStart;
        while (valueStart != lineEnd && detail::isBlank(*valueStart)) {
            ++valueStart;
        }
    }
    return spanOf(text, valueStart, lineEnd);
}

void appendLatin1AsUtf8(std::string& out, std::string_view latin1) {
    for (auto p = latin1.begin(); p != latin1.end();) {
        // Runs of ASCII go in one append; only the high bytes are taken one at a time.
        auto high = std::find_if(p, latin1.end(), isHigh);
        out.append(p, high);
        for (p = high; p != latin1.end() && isHigh(*p); ++p) {
            const auto b = static_cast<unsigned char>(*p);
            const char pair[2] = {static_cast<char>(0xC0 | (b >> 6)),
                                  static_cast<char>(0x80 | (b & 0x3F))};
            out.append(pair, 2);
        }
    }
}

TextBuilder::TextBuilder(std::string& out, bool utf8Header, std::uint32_t options)
    : out_(out),
      equals_((options & CompactEquals) ? "=" : " = "),
      spacing_((options & GroupSpacing) != 0) {
    if (utf8Header) {
        // The mark gets a line of its own. When the file is loaded again, the line end after it is
        // skipped as a blank line.
        out_.append(kMark).append(kLineEnd);
    }
}

void TextBuilder::add(EntryKind kind, std::string_view name, std::string_view value, bool latin1) {
    switch (kind) {
        case EntryKind::Group:
            // Comments and keys before the first group do not count, so that group still gets no
            // empty line above it.
            if (spacing_ && !firstGroup_) {
                out_.append(kLineEnd);
            }
            firstGroup_ = false;
            out_.append("[");
            addText(name, latin1);
            out_.append("]");
            break;
        case EntryKind::Comment:
            out_.append("; ");
            addText(name, latin1);
            break;
        case EntryKind::Key:
            addText(name, latin1);
            out_.append(equals_);
            addText(value, latin1);
            break;
    }
    out_.append(kLineEnd);
}

void TextBuilder::addText(std::string_view text, bool latin1) {
    if (latin1) {
        appendLatin1AsUtf8(out_, text);
    } else {
        out_.append(text);
    }
}

std::int32_t parseInt(std::string_view text) noexcept {
    auto p = text.begin();
    while (p != text.end() && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
        ++p;
    }
    bool negative = false;
    if (p != text.end() && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Magnitudes stop growing just past the range, so long digit runs cannot overflow.
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; p != text.end() && *p >= '0' && *p <= '9'; ++p) {
        // At the cap, one more digit gives at most 21474836489, which fits in 64 bits and is cut
        // back to 2147483648.
        magnitude = std::min(magnitude * 10 + (*p - '0'), kCap);
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    // The cap is one above the largest value because the smallest has that magnitude:
    // "-2147483648" comes out exactly, while "2147483648" is clamped to 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace glyphgrid
