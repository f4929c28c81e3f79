/*
 * Replaces the global operator new with one that can be told to fail, then runs store calls under
 * it to check that neither the store nor the file is left half changed. withBudget arms the
 * counter around a single call, so set-up and assertions allocate freely. The looping tests raise
 * the budget by one each round until the call succeeds, which makes each allocation inside it fail
 * in turn. The counter is a plain global, so the tests rely on nothing else allocating at the same
 * time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "prefs/preference_file.h"
#include "support/temp_files.h"

// Allocations fail once the budget is spent; a negative budget never runs out.
static long allocationBudget = -1;

// A budget of 2 lets two allocations through (2, 1, 0) and refuses the third. A refusal leaves the
// counter at 0, so later requests fail too until it is reset.
void* operator new(std::size_t size) {
    if (allocationBudget == 0) {
        throw std::bad_alloc();
    }
    if (allocationBudget > 0) {
        --allocationBudget;
    }
    // malloc(0) may return null, which would look like exhaustion, so an empty request asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// Memory from the malloc above must go back through free, in this form and in the sized one below.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace glyphgrid {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Names longer than any small-string buffer, so that copying them allocates.
const std::string kGroup = "a group name longer than a small string";
const std::string kKey = "a key name longer than a small string";
// Built from kKey, which must therefore be defined first. The long key sits in [general] with 1,
// so a read or write that reaches the wrong group shows.
const std::string kOriginal = "[general]\nencoding=2\n" + kKey + "=1\n";

using Lines = std::vector<std::tuple<EntryKind, std::string, std::string>>;

// The snapshot owns copies of the strings, so it can still be compared after the store has
// changed.
Lines linesOf(const PreferenceFile& prefs) {
    Lines lines;
    for (const auto& line : prefs.lines()) {
        lines.emplace_back(line.kind, line.name, line.value);
    }
    return lines;
}

// f must return a value, hence the "return 0" in some callers, and must not throw, because the
// reset comes after the call.
template <typename F>
auto withBudget(long budget, F&& f) {
    allocationBudget = budget;
    auto result = f();
    allocationBudget = -1;
    return result;
}

// However early memory runs out, a write either happens whole or leaves the store as it was.
TEST(PreferenceFileOutOfMemoryTest, WriteIsAllOrNothing) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    bool done = false;
    for (long budget = 0; !done && budget < 50; ++budget) {
        PreferenceFile prefs;
        ASSERT_TRUE(prefs.open(path));
        // The group is missing, so the write has to add a group line and a key line, and could
        // stop between the two.
        EXPECT_FALSE(prefs.selectGroup(kGroup));
        const Lines before = linesOf(prefs);
        withBudget(budget, [&] {
            prefs.writeInt(kKey, 5);
            return 0;
        });
        // Unchanged lines mean the write failed. The original has bare LF ends, so even a rewrite
        // of the same lines would show in the bytes.
        if (linesOf(prefs) == before) {
            prefs.close();
            EXPECT_EQ(readBytes(path), kOriginal) << "a failed write must not mark the store";
            continue;
        }
        done = true;
        prefs.close();
        EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF\r\n[general]\r\nencoding = 2\r\n" + kKey +
                                       " = 1\r\n[" + kGroup + "]\r\n" + kKey + " = 5\r\n");
    }
    EXPECT_TRUE(done);
}

TEST(PreferenceFileOutOfMemoryTest, SelectKeepsTheSelection) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    ASSERT_TRUE(prefs.selectGroup("general"));
    // A missing group gives false anyway; the proof is the next read, which still finds the 1 in
    // [general] and needs no allocation.
    EXPECT_FALSE(withBudget(0, [&] { return prefs.selectGroup(kGroup); }));
    EXPECT_EQ(withBudget(0, [&] { return prefs.readInt(kKey, 0); }), 1);

    EXPECT_FALSE(prefs.selectGroup("pending"));
    EXPECT_FALSE(withBudget(0, [&] { return prefs.selectGroup(kGroup); }));
    // Falling back to [general] would give 1 here. The write below then shows which name was
    // pending.
    EXPECT_EQ(prefs.readInt(kKey, 0), 0) << "the earlier pending name still stands";
    prefs.writeInt("k", 3);
    prefs.close();
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF\r\n[general]\r\nencoding = 2\r\n" + kKey +
                                   " = 1\r\n[pending]\r\nk = 3\r\n");
}

// An open that runs out of memory fails closed, so a later close cannot replace the file.
TEST(PreferenceFileOutOfMemoryTest, OpenFailsClosed) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    bool opened = false;
    const FilePath name = path;  // made before the budget: it is the caller's
    for (long budget = 0; !opened && budget < 50; ++budget) {
        PreferenceFile prefs;
        opened = withBudget(budget, [&] { return prefs.open(name); });
        if (!opened) {
            // An open of a missing file remembers its path for close; this failure must not, or
            // the write below would replace the file.
            EXPECT_FALSE(prefs.selectGroup("general"));
            prefs.writeInt("encoding", 1);
            prefs.close();
            EXPECT_EQ(readBytes(path), kOriginal);
        }
    }
    EXPECT_TRUE(opened);
}

TEST(PreferenceFileOutOfMemoryTest, CloseWithoutMemoryWritesNothing) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    prefs.selectGroup("general");
    prefs.writeInt("encoding", 1);
    withBudget(0, [&] {
        prefs.close();
        return 0;
    });
    EXPECT_EQ(readBytes(path), kOriginal);
    // The default shows that neither the unsaved 1 nor the 2 on disk is still held.
    EXPECT_EQ(prefs.readInt("encoding", 7), 7) << "closed all the same";
}

}  // namespace
}  // namespace glyphgrid
