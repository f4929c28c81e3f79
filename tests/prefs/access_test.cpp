/*
 * Checks what reaches the disk when a store's path cannot be opened, is replaced by create, or is
 * held by a second store. Edits stay in memory and the file takes its new text at close, whether
 * close is called directly, by a later open or create, or by the destructor. The tests therefore
 * compare bytes between calls as well as at the end. A refused or idle store must leave the old
 * bytes alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "general_edit.h"
#include "prefs/preference_file.h"
#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::kGeneral;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using testing::writeGeneral;
namespace fs = std::filesystem;

// A failed open with a write after it acts like a new file: close tries to create the path, which
// works only if its directory exists and the name is free.
TEST(PreferenceFileAccessTest, OpenThatFailsRemembersThePathForClose) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    const struct {
        const char* name;
        fs::path path;
        bool createdAtClose;
    } cases[] = {
        {"missing file", dir / "missing.ini", true},
        {"missing directory", dir / "nowhere" / "p.ini", false},
        {"a directory", dir / "sub", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceFile prefs;
        EXPECT_FALSE(prefs.open(c.path));
        EXPECT_FALSE(prefs.selectGroup("general"));
        EXPECT_EQ(prefs.readInt("encoding", 3), 3);
        prefs.close();
        // Only "sub" exists beforehand, so the comparison expects true for that case and false for
        // the two .ini paths.
        EXPECT_EQ(fs::exists(c.path), c.path == dir / "sub")
            << "close without writes creates nothing";

        EXPECT_FALSE(prefs.open(c.path));
        writeGeneral(prefs);
        prefs.close();
        if (c.createdAtClose) {
            EXPECT_EQ(readBytes(c.path), kGeneral);
        } else {
            // Testing for a regular file covers both failing cases: "nowhere" is never made as a
            // parent, and "sub" exists throughout but must stay a directory.
            EXPECT_FALSE(fs::is_regular_file(c.path));
        }
    }
}

TEST(PreferenceFileAccessTest, ClosedObjectDoesNothing) {
    TempDir dir;
    PreferenceFile prefs;
    // In an open file the empty name selects the top section; with no file even that is not found.
    EXPECT_FALSE(prefs.selectGroup(""));
    EXPECT_EQ(prefs.readInt("k", 4), 4);
    prefs.writeInt("k", 1);
    prefs.close();

    // Unlike a failed open, a failed create leaves the object closed, so the write below is
    // dropped and close makes nothing.
    EXPECT_FALSE(prefs.create(dir / "nowhere" / "p.ini"));
    EXPECT_FALSE(prefs.selectGroup(""));
    prefs.writeInt("k", 1);
    EXPECT_EQ(prefs.readInt("k", 4), 4);
    prefs.close();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The old bytes stay until close has the new ones in place; with nothing written, that is none.
TEST(PreferenceFileAccessTest, CreateEmptiesAtClose) {
    TempDir dir;
    auto path = dir / "p.ini";
    const std::string original = "[general]\nencoding=2\n";
    writeBytes(path, original);
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.create(path));
    EXPECT_EQ(readBytes(path), original);
    // The store is empty as soon as create returns, although the old group is still on disk.
    EXPECT_FALSE(prefs.selectGroup("general"));
    EXPECT_EQ(prefs.readInt("encoding", 9), 9);
    EXPECT_TRUE(prefs.close());
    EXPECT_EQ(fs::file_size(path), 0u) << "nothing written: an empty file";

    ASSERT_TRUE(prefs.create(dir / "new.ini"));
#ifndef _WIN32
    EXPECT_FALSE(fs::exists(dir / "new.ini")) << "a missing file comes only whole, at close";
#endif
    EXPECT_TRUE(prefs.close());
    EXPECT_EQ(fs::file_size(dir / "new.ini"), 0u);
}

TEST(PreferenceFileAccessTest, ReopeningAndDestroyingWriteBack) {
    TempDir dir;
    auto first = dir / "first.ini";
    auto second = dir / "second.ini";
    writeBytes(second, "[general]\nencoding = 4\nlonger tail that must be cut off\n");
    {
        PreferenceFile prefs;
        ASSERT_TRUE(prefs.create(first));
        writeGeneral(prefs);
        ASSERT_TRUE(prefs.open(second));  // closes first, writing it
        EXPECT_EQ(readBytes(first), kGeneral);
        EXPECT_TRUE(prefs.selectGroup("general"));
        EXPECT_EQ(prefs.readInt("encoding", 0), 4);
        prefs.writeInt("encoding", 1);
        ASSERT_TRUE(prefs.create(first));  // closes second, writing it
        EXPECT_EQ(readBytes(first), kGeneral);
        // The selection made in second does not survive create, so this key lands in the top
        // section, without a group line.
        prefs.writeInt("hexnum", 1);
    }  // the destructor writes first again, with only the lines written since create
    EXPECT_EQ(readBytes(first), "\xEF\xBB\xBF\r\nhexnum = 1\r\n");
    // The last line had no equals sign, so it was read as a key with an empty value and gains " =
    // " when rewritten.
    EXPECT_EQ(
        readBytes(second),
        "\xEF\xBB\xBF\r\n[general]\r\nencoding = 1\r\nlonger tail that must be cut off = \r\n");
}

// A second holder gets read access only; its changes are lost, and it cannot create the file.
TEST(PreferenceFileAccessTest, FileHeldForUpdateIsReadOnlyToOthers) {
    TempDir dir;
    auto path = dir / "p.ini";
    const std::string original = "[general]\nencoding=2\n";
    writeBytes(path, original);

    PreferenceFile holder;
    ASSERT_TRUE(holder.open(path));
    {
        PreferenceFile other;
        ASSERT_TRUE(other.open(path));
        EXPECT_TRUE(other.selectGroup("general"));
        EXPECT_EQ(other.readInt("encoding", 0), 2);
        other.writeInt("encoding", 1);
        other.close();
        EXPECT_EQ(readBytes(path), original);

        // This comes after other has closed, so it also shows that closing a second store does not
        // release the holder's lock.
        EXPECT_FALSE(other.create(path));
        EXPECT_EQ(readBytes(path), original);
    }
    writeGeneral(holder);
    holder.close();
    EXPECT_EQ(readBytes(path), kGeneral);

    PreferenceFile later;  // the lock went with close
    ASSERT_TRUE(later.open(path));
    later.selectGroup("general");
    later.writeInt("encoding", 0);
    later.close();
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF\r\n[general]\r\nencoding = 0\r\n");
}

}  // namespace
}  // namespace glyphgrid
