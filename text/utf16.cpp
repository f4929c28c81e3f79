/*
 * Converts between UTF-8 and UTF-16; malformed input is no error but turns into U+FFFD, and the
 * conversion goes on behind it. Both directions are templates over the UTF-16 unit, so char16_t
 * and, on Windows, wchar_t strings share one implementation behind thin public functions. From
 * UTF-8, a lead byte sets how many bytes follow, these are folded into a code point, and that
 * becomes one unit or a surrogate pair. The other way joins pairs first, then writes one to four
 * bytes.
 */
#include "text/utf16.h"

#include <cstdint>

namespace glyphgrid {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

template <typename Unit>
void appendUtf16(std::basic_string<Unit>& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<Unit>(code));
        return;
    }
    // U+1F600 leaves 0xF600 here: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200, give
    // 0xDE00.
    code -= 0x10000;
    out.push_back(static_cast<Unit>(0xD800 + (code >> 10)));
    out.push_back(static_cast<Unit>(0xDC00 + (code & 0x3FF)));
}

// The lead byte's share of the code point, how many continuation bytes follow it, and the range
// the first of them must lie in (which rules out overlong forms, surrogates and code points
// beyond U+10FFFF); false for a byte that leads nothing.
bool readLead(std::uint8_t lead, char32_t& code, int& more, std::uint8_t& low, std::uint8_t& high) {
    low = 0x80;
    high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so they lead nothing.
    if (lead >= 0xC2 && lead <= 0xDF) {
        code = lead & 0x1F;
        more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        code = lead & 0x0F;
        more = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // ED A0 would begin the surrogates at U+D800.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        code = lead & 0x07;
        more = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return false;
    }
    return true;
}

template <typename Unit>
std::basic_string<Unit> fromUtf8(std::string_view utf8) {
    std::basic_string<Unit> out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[at++]);
        if (lead < 0x80) {
            out.push_back(static_cast<Unit>(lead));
            continue;
        }
        char32_t code = 0;
        int more = 0;
        std::uint8_t low = 0, high = 0;
        bool whole = readLead(lead, code, more, low, high);
        for (; whole && more > 0; --more) {
            const auto next = at < utf8.size() ? static_cast<std::uint8_t>(utf8[at]) : 0;
            // A byte that does not fit is not consumed: in ED A0 80, A0 is above 9F, so ED is
            // replaced alone, then A0 and 80 each in turn.
            whole = at < utf8.size() && next >= low && next <= high;
            if (whole) {
                code = (code << 6) | (next & 0x3F);
                ++at;
                // Only the first continuation byte has a narrowed range.
                low = 0x80;
                high = 0xBF;
            }
        }
        // A sequence cut short stands for one replacement; the byte that cut it starts anew.
        appendUtf16(out, whole ? code : kReplacement);
    }
    return out;
}

template <typename Unit>
std::string toUtf8(std::basic_string_view<Unit> utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        char32_t code = static_cast<char16_t>(utf16[at]);
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < utf16.size() &&
            static_cast<char16_t>(utf16[at + 1]) >= 0xDC00 &&
            static_cast<char16_t>(utf16[at + 1]) <= 0xDFFF) {
            // The increment takes the low surrogate too, so the loop goes on after the pair.
            code =
                0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(utf16[++at]) - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Replaces this unit alone; the next is judged by itself.
            code = kReplacement;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::u16string utf16From(std::string_view utf8) {
    return fromUtf8<char16_t>(utf8);
}

std::string utf8From(std::u16string_view utf16) {
    return toUtf8(utf16);
}

#ifdef _WIN32
// toUtf8 narrows each unit to char16_t, which would cut a wider wchar_t.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 unit on Windows");

std::wstring wide(std::string_view utf8) {
    return fromUtf8<wchar_t>(utf8);
}

std::string utf8From(std::wstring_view utf16) {
    return toUtf8(utf16);
}
#endif

}  // namespace glyphgrid
