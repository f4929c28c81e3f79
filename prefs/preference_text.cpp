#include "prefs/preference_text.h"

#include <algorithm>
#include <limits>

namespace glyphgrid {
namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::uint32_t kCompactEquals = 1;
constexpr std::uint32_t kGroupSpacing = 2;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// Lines end at CR, LF or a zero byte; every other byte but a few controls is above CR.
const char* findLineEnd(const char* p, const char* end) {
    while (p != end &&
           (static_cast<unsigned char>(*p) > '\r' || (*p != '\r' && *p != '\n' && *p != '\0'))) {
        ++p;
    }
    return p;
}
char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool namesMatch(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldAscii(x) == foldAscii(y);
           });
}

void parseEntries(std::string_view text, std::vector<PreferenceEntry>& entries) {
    const char* const base = text.data();
    const char* p = base;
    const char* const end = p + text.size();
    auto span = [base](const char* from, const char* to) {
        return TextSpan{static_cast<std::uint32_t>(from - base),
                        static_cast<std::uint32_t>(to - from)};
    };
    // Most files end their lines with LF, so this is close to the count: one allocation.
    entries.reserve(entries.size() + static_cast<std::size_t>(std::count(p, end, '\n')) + 1);
    for (;;) {
        while (p != end && isBlank(*p)) {
            ++p;
        }
        if (p == end) {
            return;
        }
        const char* lineEnd = findLineEnd(p, end);
        if (*p == '\r' || *p == '\n') {
            // blank line
        } else if (*p == ';') {
            const char* start = p + 1;
            if (start != lineEnd && *start == ' ') {
                ++start;
            }
            entries.push_back({EntryKind::Comment, span(start, lineEnd), {}});
        } else if (*p == '[') {
            const char* close = std::find(p + 1, lineEnd, ']');
            entries.push_back({EntryKind::Group, span(p + 1, close), {}});
        } else {
            const char* equals = std::find(p, lineEnd, '=');
            const char* nameEnd = equals;
            while (nameEnd != p && isBlank(nameEnd[-1])) {
                --nameEnd;
            }
            const char* valueStart = equals;
            if (valueStart != lineEnd) {
                ++valueStart;
                while (valueStart != lineEnd && isBlank(*valueStart)) {
                    ++valueStart;
                }
            }
            entries.push_back({EntryKind::Key, span(p, nameEnd), span(valueStart, lineEnd)});
        }
        // A zero byte ends its line and is consumed with it; CR and LF in any run end lines.
        p = lineEnd;
        if (p != end && *p == '\0') {
            ++p;
        }
        while (p != end && (*p == '\r' || *p == '\n')) {
            ++p;
        }
    }
}

std::string latin1ToUtf8(std::string_view bytes) {
    auto high = std::count_if(bytes.begin(), bytes.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::string out;
    out.reserve(bytes.size() + static_cast<std::size_t>(high));
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::string buildText(std::string_view source, const std::vector<PreferenceEntry>& entries,
                      bool utf8Header, std::uint32_t options) {
    const std::string_view equals = (options & kCompactEquals) ? "=" : " = ";
    const bool spacing = (options & kGroupSpacing) != 0;

    std::string text;
    if (utf8Header) {
        text.append(kMark).append(kLineEnd);
    }
    bool firstGroup = true;
    for (const auto& e : entries) {
        switch (e.kind) {
            case EntryKind::Group:
                if (spacing && !firstGroup) {
                    text.append(kLineEnd);
                }
                firstGroup = false;
                text.append("[").append(textOf(source, e.name)).append("]");
                break;
            case EntryKind::Comment:
                text.append("; ").append(textOf(source, e.name));
                break;
            case EntryKind::Key:
                text.append(textOf(source, e.name)).append(equals).append(textOf(source, e.value));
                break;
        }
        text.append(kLineEnd);
    }
    return text;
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
        magnitude = std::min(magnitude * 10 + (*p - '0'), kCap);
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace glyphgrid
