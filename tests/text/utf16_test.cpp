#include "text/utf16.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <string>

namespace glyphgrid {
namespace {

struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// UTF-8 in, UTF-16 out, and back where the UTF-8 is well formed.
TEST(Utf16Test, WellFormedTextRoundTrips) {
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII, a zero byte inside", std::string("glgr\0.ini", 9),
         std::u16string(u"glgr\0.ini", 9)},
        {"two bytes: Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", u"\u041F\u0440\u0438"},
        {"three bytes: the ellipsis, the last BMP code", "\xE2\x80\xA6\xEF\xBF\xBF",
         u"\u2026\uFFFF"},
        {"four bytes: a surrogate pair, U+10FFFF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         u"\U0001F600\U0010FFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16From(c.utf8), c.utf16);
        EXPECT_EQ(utf8From(c.utf16), c.utf8);
    }
}

// Each maximal part of a malformed sequence becomes one U+FFFD, and the text goes on after it.
TEST(Utf16Test, MalformedUtf8BecomesReplacementCharacters) {
    const Case cases[] = {
        {"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"a byte that leads nothing", "\xFF\xC1", u"\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut short by the end", "\xE2\x80", u"\uFFFD"},
        {"cut short by ASCII", "\xF0\x9F\x98z", u"\uFFFDz"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16From(c.utf8), c.utf16);
    }
}

// A surrogate without its pair becomes U+FFFD; a pair in the wrong order, two.
TEST(Utf16Test, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(utf8From(std::u16string{u'a', char16_t(0xD800)}), "a" + fffd);
    EXPECT_EQ(utf8From(std::u16string{char16_t(0xDC00), u'z'}), fffd + "z");
    EXPECT_EQ(utf8From(std::u16string{char16_t(0xDE00), char16_t(0xD83D)}), fffd + fffd);
}

#ifdef _WIN32
// The system's own conversions, which this unit stands in for, agree with it. (An encoded
// surrogate, ED A0 80, is left out: this unit makes it three U+FFFD, as Unicode recommends;
// Wine makes it two.)
TEST(Utf16Test, AgreesWithTheSystemsConversions) {
    for (const std::string utf8 : {"", "glgr.ini", "\xD0\x9F\xD1\x80\xD0\xB8", "\xE2\x80\xA6",
                                   "\xF0\x9F\x98\x80", "a\x80z", "\xFF\xC1", "\xE2\x80"}) {
        SCOPED_TRACE(utf8);
        const int size = static_cast<int>(utf8.size());
        std::wstring system(static_cast<std::size_t>(size), L'\0');
        system.resize(static_cast<std::size_t>(
            ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, system.data(), size)));
        EXPECT_EQ(wide(utf8), system);
        const int units = static_cast<int>(system.size());
        std::string back(system.size() * 3, '\0');
        back.resize(static_cast<std::size_t>(
            ::WideCharToMultiByte(CP_UTF8, 0, system.data(), units, back.data(),
                                  static_cast<int>(back.size()), nullptr, nullptr)));
        EXPECT_EQ(utf8From(system), back);
    }
}
#endif

}  // namespace
}  // namespace glyphgrid
