/*
 * Pins down, byte for byte, how preference text is read and rewritten. Most tests write exact
 * bytes to a scratch file, open it, read or edit, close, and compare what is on disk. A single
 * write makes close put out the whole file in one fixed form, untouched lines included, while a
 * session that only reads leaves the bytes alone. Lookups work on UTF-8 names within the selected
 * group, and a name that is not found stays pending until a write creates it or another selection
 * replaces it.
 */
#include "prefs/preference_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using namespace std::string_literals;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// The UTF-8 byte order mark and a line end, put first in a saved file unless the file was opened
// empty. On the next read that line end is just a blank line, which is dropped, so headers do not
// pile up.
const std::string kHeader = "\xEF\xBB\xBF\r\n";
// Spelled out without kHeader, so a mistake in that constant cannot cancel itself out in this
// test.
const std::string kWorkedExample =
    "\xEF\xBB\xBF\x0D\x0A\x5B\x67\x65\x6E\x65\x72\x61\x6C\x5D\x0D\x0A\x65\x6E\x63\x6F\x64\x69\x6E"
    "\x67\x20\x3D\x20\x31\x0D\x0A\x68\x65\x78\x6E\x75\x6D\x20\x3D\x20\x31\x0D\x0A";

TEST(PreferenceFileTest, WorkedExampleWritesItsBytesAndReadsBackUntouched) {
    TempDir dir;
    auto path = dir / "glgr.ini";
    writeBytes(path, "whatever the file held before\n[general]\nencoding = 2\n");
    {
        PreferenceFile prefs;
        ASSERT_TRUE(prefs.create(path));
        EXPECT_FALSE(prefs.selectGroup("general"));
        prefs.writeInt("encoding", 1);
        prefs.writeInt("hexnum", 1);
        prefs.close();
    }
    // Checks the constant itself: a lost or mistyped escape would usually change its length.
    ASSERT_EQ(kWorkedExample.size(), 42u);
    EXPECT_EQ(readBytes(path), kWorkedExample);

    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    // The letter case differs from the stored names on purpose: group and key lookups both ignore
    // the case of ASCII letters.
    EXPECT_TRUE(prefs.selectGroup("GENERAL"));
    EXPECT_EQ(prefs.readInt("Encoding", 7), 1);
    EXPECT_EQ(prefs.readInt("hexnum", 7), 1);
    prefs.close();
    EXPECT_EQ(readBytes(path), kWorkedExample);
}

// A file that is opened and read but not written stays exactly as it was, however it is laid out.
TEST(PreferenceFileTest, ReadingLeavesAnyFileUntouched) {
    TempDir dir;
    auto path = dir / "p.ini";
    // A rewrite would alter nearly every part of this: the indent, the text after the bracket, the
    // doubled CR, the Latin-1 byte and the zero byte. The s suffix keeps what follows the zero,
    // where a plain literal would end.
    const std::string original = "  ;x\n[General] junk\nEncoding=2\r\r\n\xE9=1\n\0tail"s;
    writeBytes(path, original);
    PreferenceFile prefs;
    // The options shape only what is written, so asking for them must not by itself cause a
    // rewrite.
    ASSERT_TRUE(prefs.open(path, PreferenceFile::CompactEquals | PreferenceFile::GroupSpacing));
    EXPECT_TRUE(prefs.selectGroup("general"));
    EXPECT_EQ(prefs.readInt("encoding", 0), 2);
    EXPECT_EQ(prefs.readInt("\xC3\xA9", 0), 1);  // the Latin-1 key, upgraded to UTF-8
    prefs.close();
    EXPECT_EQ(readBytes(path), original);
}

// A file without the mark is held as read, in ISO-8859-1, and compared as its UTF-8 form.
TEST(PreferenceFileTest, Latin1TextMatchesAsUtf8) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, "[Caf\xE9]\nK\xE9y=1\n\xFF=2\n");
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    // The stored byte E9 is compared as C3 A9. The rows that fail are an accented capital, which
    // does not fold, the raw Latin-1 byte, a cut-off sequence, extra or different characters, and
    // a mere prefix.
    const struct {
        const char* group;
        bool found;
    } groups[] = {
        {"caf\xC3\xA9", true}, {"CAF\xC3\xA9", true},  {"Caf\xC3\x89", false},
        {"Caf\xE9", false},    {"Caf\xC3", false},     {"Caf\xC3\xA9\xC3\xA9", false},
        {"Cafe\xA9", false},   {"Caf\xC2\xA9", false}, {"Caf", false},
    };
    for (const auto& g : groups) {
        EXPECT_EQ(prefs.selectGroup(g.group), g.found) << g.group;
    }
    // The last row of the table was not found and left its name pending, so the group must be
    // selected again before its keys can be read.
    ASSERT_TRUE(prefs.selectGroup("caf\xC3\xA9"));
    EXPECT_EQ(prefs.readInt("k\xC3\xA9Y", 0), 1);
    EXPECT_EQ(prefs.readInt("\xC3\xBF", 0), 2);
    // The raw byte is how the file stores this key, but a lookup takes UTF-8, so only the C3 BF
    // form above finds it.
    EXPECT_EQ(prefs.readInt("\xFF", 0), 0);
    // The lines come out in UTF-8 although the file has no mark, with their letter case as stored.
    EXPECT_EQ(prefs.lines(), (std::vector<PreferenceLine>{
                                 {EntryKind::Group, "Caf\xC3\xA9", ""},
                                 {EntryKind::Key, "K\xC3\xA9y", "1"},
                                 {EntryKind::Key, "\xC3\xBF", "2"},
                             }));
    // The write replaces the first key and takes the caller's lower-case k. The other lines are
    // converted as well, since the saved file carries the mark.
    prefs.writeInt("k\xC3\xA9y", 5);
    prefs.close();
    EXPECT_EQ(readBytes(path), kHeader + "[Caf\xC3\xA9]\r\nk\xC3\xA9y = 5\r\n\xC3\xBF = 2\r\n");
}

// One row of the rewrite table: the file holds before, edit runs on the opened store, and after is
// the exact content expected once it is closed.
struct RewriteCase {
    const char* name;
    std::string before;
    // Passed to open as a set of bits. With all bits set the result is that of both known options
    // together: "k=1", "b=2", and an empty line before [b] but not before [a].
    std::uint32_t options;
    std::function<void(PreferenceFile&)> edit;
    std::string after;
};

// The result of selectGroup is ignored because a missing group is no error here: its name stays
// pending and the write appends it. An empty group name selects the top section.
void writeIn(PreferenceFile& p, std::string_view group, std::string_view key, int value) {
    p.selectGroup(group);
    p.writeInt(key, value);
}

// Each edit makes at least one write, as otherwise close would leave the file as it was; many add
// an unrelated key just to bring out the fixed form. In the first row ";no space" becomes "; no
// space", "  [general] trailing" loses its indent and tail, and the empty line disappears.
const RewriteCase kRewrites[] = {
    {"messy LF file is normalised", ";no space\n  [general] trailing\nname=value\n\n", 0,
     [](auto& p) { writeIn(p, "general", "added", 5); },
     kHeader + "; no space\r\n[general]\r\nname = value\r\nadded = 5\r\n"},
    {"line without equals is a key with empty value", "\xEF\xBB\xBF[g]\rflag\r\n\nnext=1\r", 0,
     [](auto& p) { writeIn(p, "g", "next", 2); }, kHeader + "[g]\r\nflag = \r\nnext = 2\r\n"},
    {"blank last line without line end gives nothing", "[g]\nk=1\n \t ", 0,
     [](auto& p) { writeIn(p, "g", "k2", 3); }, kHeader + "[g]\r\nk = 1\r\nk2 = 3\r\n"},
    {"Latin-1 file is upgraded to UTF-8", "[g]\nname=caf\xE9\n", 0,
     [](auto& p) { writeIn(p, "g", "x", 1); }, kHeader + "[g]\r\nname = caf\xC3\xA9\r\nx = 1\r\n"},
    {"empty file gets no header", "", 0, [](auto& p) { writeIn(p, "general", "encoding", 1); },
     "[general]\r\nencoding = 1\r\n"},
    {"mark-only file keeps its header", "\xEF\xBB\xBF", 0,
     [](auto& p) { writeIn(p, "general", "encoding", 1); },
     kHeader + "[general]\r\nencoding = 1\r\n"},
    {"two bytes of a mark are Latin-1 text", "\xEF\xBB", 0, [](auto& p) { p.writeInt("k", 1); },
     kHeader + "\xC3\xAF\xC2\xBB = \r\nk = 1\r\n"},
    {"top-section key goes before the first group", "a=1\n;c\n[g]\nb=2\n", 0,
     [](auto& p) { writeIn(p, "", "new", 3); },
     kHeader + "a = 1\r\n; c\r\nnew = 3\r\n[g]\r\nb = 2\r\n"},
    {"top-section key of a file that starts with a group", "[g]\nb=2\n", 0,
     [](auto& p) { p.writeInt("new", 3); }, kHeader + "new = 3\r\n[g]\r\nb = 2\r\n"},
    {"new key goes after the group's last comment", "[a]\nk=1\n;end of a\n[b]\n", 0,
     [](auto& p) { writeIn(p, "a", "n", 2); },
     kHeader + "[a]\r\nk = 1\r\n; end of a\r\nn = 2\r\n[b]\r\n"},
    {"new key of an empty group follows its group line", "[a]\n[b]\n", 0,
     [](auto& p) { writeIn(p, "a", "n", 2); }, kHeader + "[a]\r\nn = 2\r\n[b]\r\n"},
    {"duplicate keys: the first is replaced", "[g]\nk=1\nk=2\n", 0,
     [](auto& p) { writeIn(p, "g", "k", 9); }, kHeader + "[g]\r\nk = 9\r\nk = 2\r\n"},
    {"duplicate groups: the first is selected", "[g]\nk=1\n[G]\nk=2\n", 0,
     [](auto& p) { writeIn(p, "G", "k", 5); }, kHeader + "[g]\r\nk = 5\r\n[G]\r\nk = 2\r\n"},
    {"stored key takes the writer's letter case", "[general]\nEncoding = 2\n", 0,
     [](auto& p) { writeIn(p, "general", "encoding", 1); },
     kHeader + "[general]\r\nencoding = 1\r\n"},
    {"group not found is appended with its key", "[general]\nencoding=2\n[other]\nx=1\n", 0,
     [](auto& p) {
         EXPECT_TRUE(p.selectGroup("general"));
         EXPECT_FALSE(p.selectGroup("New"));
         // The pending name hides [general], so its 2 must not be found.
         EXPECT_EQ(p.readInt("encoding", -1), -1);
         p.writeInt("encoding", 7);
         // The first write has created [New] and selected it, so this key joins the same group
         // rather than starting another.
         p.writeInt("more", 8);
     },
     kHeader +
         "[general]\r\nencoding = 2\r\n[other]\r\nx = 1\r\n[New]\r\nencoding = 7\r\nmore = 8\r\n"},
    {"a later selection drops the pending name", "[g]\nk=1\n", 0,
     [](auto& p) {
         // Nothing is written while this name is pending, so no [missing] line may appear in the
         // result.
         EXPECT_FALSE(p.selectGroup("missing"));
         EXPECT_TRUE(p.selectGroup("g"));
         p.writeInt("k", 2);
     },
     kHeader + "[g]\r\nk = 2\r\n"},
    {"spaces inside brackets belong to the name", "[ general ]\nk=1\n", 0,
     [](auto& p) { writeIn(p, "general", "k", 2); },
     kHeader + "[ general ]\r\nk = 1\r\n[general]\r\nk = 2\r\n"},
    {"group line without its bracket is found", "[general\nk=1\n", 0,
     [](auto& p) { writeIn(p, "general", "k", 2); }, kHeader + "[general]\r\nk = 2\r\n"},
    {"only ASCII letters fold", "\xEF\xBB\xBF[\xC3\x89T\xC3\x89]\n", 0,
     [](auto& p) { writeIn(p, "\xC3\xA9t\xC3\xA9", "k", 1); },
     kHeader + "[\xC3\x89T\xC3\x89]\r\n[\xC3\xA9t\xC3\xA9]\r\nk = 1\r\n"},
    {"comment drops one space only", ";  two\n;\ttab\n;\n", 0, [](auto& p) { p.writeInt("k", 1); },
     kHeader + ";  two\r\n; \ttab\r\n; \r\nk = 1\r\n"},
    {"value keeps inner equals and trailing blanks", "k \t=  a=b \t\n", 0,
     [](auto& p) { p.writeInt("z", 1); }, kHeader + "k = a=b \t\r\nz = 1\r\n"},
    {"zero byte ends a line", "k=1\0j=2\n"s, 0, [](auto& p) { p.writeInt("z", 1); },
     kHeader + "k = 1\r\nj = 2\r\nz = 1\r\n"},
    {"edits in the middle and at both ends keep every other line",
     "top=1\n[a]\n\n  \nk1=1\r\nk2=2\0[b]\nk1=1\nk2=2\n; end"s, 0,
     [](auto& p) {
         writeIn(p, "b", "K1", 9);
         writeIn(p, "a", "k2", 8);
         // This insertion moves [b] down by one line, so the k3 written next must still go after
         // "; end", the last line of [b]. Later the same key is written again, and its 7 becomes 4
         // in place.
         writeIn(p, "a", "new", 7);
         writeIn(p, "b", "k3", 6);
         writeIn(p, "", "top", 5);
         writeIn(p, "a", "new", 4);
         writeIn(p, "c", "k", 3);
         // Goes in after "top", at the end of the top section, although groups follow it and [c]
         // has just been appended at the far end.
         writeIn(p, "", "first", 2);
     },
     kHeader + "top = 5\r\nfirst = 2\r\n[a]\r\nk1 = 1\r\nk2 = 8\r\nnew = 4\r\n[b]\r\nK1 = 9\r\n"
               "k2 = 2\r\n; end\r\nk3 = 6\r\n[c]\r\nk = 3\r\n"},
    {"extreme values are formatted as %d", "", 0,
     [](auto& p) {
         // The lowest value has no positive counterpart in an int, so formatting that negates
         // first would overflow.
         p.writeInt("min", INT_MIN);
         p.writeInt("zero", 0);
         p.writeInt("max", INT_MAX);
     },
     "min = -2147483648\r\nzero = 0\r\nmax = 2147483647\r\n"},
    {"CompactEquals", "k = 1\n[a]\nb=2\n[b]\n", PreferenceFile::CompactEquals,
     [](auto& p) { p.writeInt("k", 1); }, kHeader + "k=1\r\n[a]\r\nb=2\r\n[b]\r\n"},
    {"GroupSpacing skips only the first group", "k = 1\n[a]\nb=2\n[b]\n",
     PreferenceFile::GroupSpacing, [](auto& p) { p.writeInt("k", 1); },
     kHeader + "k = 1\r\n[a]\r\nb = 2\r\n\r\n[b]\r\n"},
    {"unknown option bits change nothing", "k = 1\n[a]\nb=2\n[b]\n", 0xFFFFFFFFu,
     [](auto& p) { p.writeInt("k", 1); }, kHeader + "k=1\r\n[a]\r\nb=2\r\n\r\n[b]\r\n"},
};

// Each row gets its own directory and store, so no row sees files or a selection from another.
TEST(PreferenceFileTest, RewritesInTheFixedForm) {
    for (const auto& c : kRewrites) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir / "p.ini";
        writeBytes(path, c.before);
        PreferenceFile prefs;
        ASSERT_TRUE(prefs.open(path, c.options));
        // Some edits hold expectations of their own; the trace set above names the row if one of
        // them fails.
        c.edit(prefs);
        prefs.close();
        EXPECT_EQ(readBytes(path), c.after);
    }
}

TEST(PreferenceFileTest, ReadIntParsesAsAtoiWithinTheSelectedGroup) {
    TempDir dir;
    auto path = dir / "p.ini";
    // Keys are spread over the top section, [g] and [h], so a lookup that strays outside its group
    // finds a value where the default is expected.
    writeBytes(path,
               "top=5\n[g]\nempty=\ndigits=12abc\nletter=a1\nneg= -7\nplus=+3\nvt=\v4\n"
               "hex=0x10\noctal=010\n"
               "big=2147483648\nsmall=-2147483649\nhuge=99999999999999999999\nbare\n;comment=4\n"
               "[h]\nother=1\n");
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    // Right after open the top section is selected, with no call to selectGroup.
    EXPECT_EQ(prefs.readInt("top", 99), 5);
    EXPECT_EQ(prefs.readInt("empty", 99), 99);  // belongs to [g], not the top section
    ASSERT_TRUE(prefs.selectGroup("g"));
    // The default 99 stands only for a key that is not in the group; a value without leading
    // digits gives 0. Parsing stops at the first other character, so "12abc" is 12 and "0x10" is
    // 0, and "010" is decimal 10. Values out of range are clamped: 2147483648 becomes 2147483647.
    // "digit" is only a prefix of a key, and "comment" stands in a comment line, so neither is
    // found.
    const struct {
        const char* key;
        std::int32_t expected;
    } cases[] = {
        {"empty", 0},         {"digits", 12},      {"DIGITS", 12}, {"letter", 0},
        {"neg", -7},          {"plus", 3},         {"vt", 4},      {"big", INT32_MAX},
        {"small", INT32_MIN}, {"huge", INT32_MAX}, {"bare", 0},    {"missing", 99},
        {"comment", 99},      {"other", 99},       {"top", 99},    {"digit", 99},
        {"hex", 0},           {"octal", 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prefs.readInt(c.key, 99), c.expected) << c.key;
    }
    EXPECT_FALSE(prefs.selectGroup("nope"));
    EXPECT_EQ(prefs.readInt("digits", 99), 99);  // a pending name hides the previous group
    // The empty name drops the pending one and goes back to the top section, which is found even
    // though it has no group line.
    EXPECT_TRUE(prefs.selectGroup(""));
    EXPECT_EQ(prefs.readInt("top", 99), 5);
}

}  // namespace
}  // namespace glyphgrid
