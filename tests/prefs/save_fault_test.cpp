// Faults at every system call of a save. The calls of the file layer are wrapped at link time
// (-Wl,--wrap, see CMakeLists.txt): once armed, the wrappers count the calls and make one of
// them fail, so each step of the save meets a failure in turn.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "prefs/preference_file.h"
#include "support/temp_files.h"

namespace {

struct Faults {
    bool armed = false;
    int failAt = -1;               // the armed call that fails
    int error = EIO;               // with this errno
    int calls = 0;                 // armed calls so far
    std::string failed;            // the name of the call that failed
    std::vector<std::string> log;  // the armed calls, in order
    int mkostempError = 0;         // when set, every mkostemp fails so
    std::size_t writeChunk = 0;    // when set, writes take at most this many bytes
    bool interruptFirstWrite = false;
    std::function<void()> beforeFlock;
};
Faults faults;

// True when this call is to fail; errno is then set.
bool fails(const char* name) {
    if (!faults.armed) {
        return false;
    }
    faults.log.push_back(name);
    if (faults.calls++ == faults.failAt) {
        faults.failed = name;
        errno = faults.error;
        return true;
    }
    return false;
}

}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_mkostemp(char* name, int flags);
int __real_fstat(int fd, struct stat* st);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_flock(int fd, int operation);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_ftruncate(int fd, off_t size);
off_t __real_lseek(int fd, off_t offset, int whence);
int __real_posix_fallocate(int fd, off_t offset, off_t size);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return fails((flags & O_DIRECTORY) ? "open directory" : "open")
               ? -1
               : __real_open(path, flags, mode);
}
int __wrap_mkostemp(char* name, int flags) {
    if (faults.armed && faults.mkostempError != 0) {
        errno = faults.mkostempError;
        return -1;
    }
    return fails("mkostemp") ? -1 : __real_mkostemp(name, flags);
}
int __wrap_fstat(int fd, struct stat* st) {
    return fails("fstat") ? -1 : __real_fstat(fd, st);
}
int __wrap_fchown(int fd, uid_t owner, gid_t group) {
    return fails("fchown") ? -1 : __real_fchown(fd, owner, group);
}
int __wrap_fchmod(int fd, mode_t mode) {
    return fails("fchmod") ? -1 : __real_fchmod(fd, mode);
}
int __wrap_flock(int fd, int operation) {
    if (faults.beforeFlock) {
        auto hook = std::move(faults.beforeFlock);
        faults.beforeFlock = nullptr;
        hook();
    }
    return fails("flock") ? -1 : __real_flock(fd, operation);
}
ssize_t __wrap_write(int fd, const void* data, size_t size) {
    if (fails("write")) {
        return -1;
    }
    if (faults.armed && faults.interruptFirstWrite) {
        faults.interruptFirstWrite = false;
        errno = EINTR;
        return -1;
    }
    if (faults.armed && faults.writeChunk != 0 && size > faults.writeChunk) {
        size = faults.writeChunk;
    }
    return __real_write(fd, data, size);
}
int __wrap_fsync(int fd) {
    struct stat st {};
    const bool directory = __real_fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    return fails(directory ? "fsync directory" : "fsync") ? -1 : __real_fsync(fd);
}
int __wrap_rename(const char* from, const char* to) {
    return fails("rename") ? -1 : __real_rename(from, to);
}
int __wrap_ftruncate(int fd, off_t size) {
    return fails("ftruncate") ? -1 : __real_ftruncate(fd, size);
}
off_t __wrap_lseek(int fd, off_t offset, int whence) {
    return fails("lseek") ? -1 : __real_lseek(fd, offset, whence);
}
int __wrap_posix_fallocate(int fd, off_t offset, off_t size) {
    if (fails("posix_fallocate")) {
        return errno;  // returns its error rather than setting errno
    }
    return __real_posix_fallocate(fd, offset, size);
}
}

namespace glyphgrid {
namespace {

using testing::namesIn;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

const std::string kOld = "[general]\nencoding=2\n";
const std::string kNew = "\xEF\xBB\xBF\r\n[general]\r\nencoding = 1\r\nhexnum = 0\r\n";
const std::error_code kInjected(EIO, std::system_category());

void arm(int failAt) {
    faults = Faults();
    faults.failAt = failAt;
    faults.armed = true;
}
void disarm() {
    faults.armed = false;
}

// Writes kOld at path and opens it with the edit whose save is kNew.
bool openEdited(PreferenceFile& prefs, const fs::path& path) {
    writeBytes(path, kOld);
    if (!prefs.open(path)) {
        return false;
    }
    prefs.selectGroup("general");
    prefs.writeInt("encoding", 1);
    prefs.writeInt("hexnum", 0);
    return true;
}

bool contains(const std::vector<std::string>& log, const std::string& name) {
    return std::find(log.begin(), log.end(), name) != log.end();
}

// The close of a store that was opened and written; the faults are armed for close only.
struct Save {
    const char* name;
    bool inPlace;  // the directory refuses the new file
};

TEST(PreferenceFileFaultTest, EachStepOfTheSaveFailsCleanly) {
    for (const Save& save : {Save{"new file beside the old", false}, Save{"in place", true}}) {
        SCOPED_TRACE(save.name);
        std::set<std::string> failedSteps;
        bool done = false;
        for (int failAt = 0; !done && failAt < 100; ++failAt) {
            SCOPED_TRACE("failing call " + std::to_string(failAt));
            TempDir dir;
            auto path = dir / "glgr.ini";
            PreferenceFile prefs;
            ASSERT_TRUE(openEdited(prefs, path));
            arm(failAt);
            if (save.inPlace) {
                faults.mkostempError = EACCES;
            }
            const bool saved = prefs.close();
            disarm();
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
            if (faults.failed.empty()) {
                EXPECT_TRUE(saved);
                EXPECT_EQ(readBytes(path), kNew);
                done = true;
                continue;
            }
            SCOPED_TRACE(faults.failed);
            failedSteps.insert(faults.failed);
            std::vector<std::string> before(faults.log.begin(), faults.log.end() - 1);
            if (faults.failed == "fchown") {
                EXPECT_TRUE(saved) << "an owner we may not give is no failure";
                EXPECT_EQ(readBytes(path), kNew);
                continue;
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(prefs.lastError(), kInjected);
            if (contains(before, "rename")) {
                EXPECT_EQ(readBytes(path), kNew) << "replaced, but not known to be on disk";
            } else if (!contains(before, "write")) {
                EXPECT_EQ(readBytes(path), kOld);
            }
        }
        EXPECT_TRUE(done);
        const std::set<std::string> expected =
            save.inPlace ? std::set<std::string>{"fstat", "posix_fallocate", "lseek",
                                                 "write", "ftruncate",       "fsync"}
                         : std::set<std::string>{
                               "mkostemp", "flock", "fstat",  "fchown",         "fchmod",
                               "write",    "fsync", "rename", "open directory", "fsync directory"};
        EXPECT_EQ(failedSteps, expected);
    }
}

// Writes may take part of what is asked, or be interrupted: the save goes on to the end.
TEST(PreferenceFileFaultTest, ShortAndInterruptedWritesSaveEverything) {
    for (bool inPlace : {false, true}) {
        TempDir dir;
        auto path = dir / "glgr.ini";
        PreferenceFile prefs;
        ASSERT_TRUE(openEdited(prefs, path));
        arm(-1);
        faults.writeChunk = 3;
        faults.interruptFirstWrite = true;
        faults.mkostempError = inPlace ? EROFS : 0;
        EXPECT_TRUE(prefs.close());
        disarm();
        EXPECT_EQ(readBytes(path), kNew) << (inPlace ? "in place" : "beside");
    }
}

// A failed create reports its cause and leaves the file alone; at close it is the same.
TEST(PreferenceFileFaultTest, CreateThatFailsReportsTheCause) {
    bool done = false;
    for (int failAt = 0; !done && failAt < 20; ++failAt) {
        TempDir dir;
        auto path = dir / "glgr.ini";
        writeBytes(path, kOld);
        PreferenceFile prefs;
        arm(failAt);
        const bool created = prefs.create(path);
        disarm();
        done = faults.failed.empty();
        if (!created) {
            EXPECT_EQ(prefs.lastError(), kInjected) << faults.failed;
        }
        EXPECT_EQ(readBytes(path), kOld);
    }
    EXPECT_TRUE(done);

    // Open without a file: the create at close fails the same way.
    TempDir dir;
    PreferenceFile prefs;
    EXPECT_FALSE(prefs.open(dir / "glgr.ini"));
    prefs.writeInt("k", 1);
    arm(0);
    EXPECT_FALSE(prefs.close());
    disarm();
    EXPECT_EQ(faults.failed, "open");
    EXPECT_EQ(prefs.lastError(), kInjected);
    EXPECT_FALSE(fs::exists(dir / "glgr.ini"));
}

// Another process's save can replace the file between our open and our lock. The lock then sits
// on a file that has lost its name; the open must go on to the file that has it.
TEST(PreferenceFileFaultTest, LockOnAFileReplacedMeanwhileIsNotKept) {
    TempDir dir;
    auto path = dir / "glgr.ini";
    writeBytes(path, kOld);
    faults = Faults();
    faults.beforeFlock = [&] {
        writeBytes(dir / "other", "[general]\nencoding=0\n");
        fs::rename(dir / "other", path);
    };
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    EXPECT_FALSE(faults.beforeFlock);
    ASSERT_TRUE(prefs.selectGroup("general"));
    EXPECT_EQ(prefs.readInt("encoding", 9), 0) << "the text of the file that has the name";
    PreferenceFile other;
    ASSERT_TRUE(other.open(path));
    other.writeInt("k", 1);
    other.close();
    EXPECT_EQ(readBytes(path), "[general]\nencoding=0\n") << "the lock is on the named file";
}

}  // namespace
}  // namespace glyphgrid
