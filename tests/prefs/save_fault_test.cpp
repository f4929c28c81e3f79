// Faults at every system call of a save. The calls of the file layer are wrapped at link time
// (-Wl,--wrap, see CMakeLists.txt): once armed, the wrappers count the calls and make one of
// them fail, so each step of the save meets a failure in turn.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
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
    // When set, every call of that name fails with that errno, uncounted.
    std::map<std::string, int> always;
    std::size_t writeChunk = 0;  // when set, writes take at most this many bytes
    int failingWrite = 0;        // when set, the write of this number (from 1) fails with EIO
    bool interruptFirstWrite = false;
    std::function<void()> beforeFlock;
};
Faults faults;

// True when this call is to fail; errno is then set.
bool fails(const std::string& name) {
    if (!faults.armed) {
        return false;
    }
    if (auto always = faults.always.find(name); always != faults.always.end()) {
        errno = always->second;
        return true;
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
int __real_fstat(int fd, struct stat* st);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_flock(int fd, int operation);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_ftruncate(int fd, off_t size);
off_t __real_lseek(int fd, off_t offset, int whence);
int __real_fallocate(int fd, int mode, off_t offset, off_t size);
ssize_t __real_flistxattr(int fd, char* names, size_t size);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const char* name = (flags & O_DIRECTORY) != 0 ? "open directory"
                       : (flags & O_EXCL) != 0    ? "open new file"
                                                  : "open";
    return fails(name) ? -1 : __real_open(path, flags, mode);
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
    if (faults.armed && faults.failingWrite != 0 && --faults.failingWrite == 0) {
        errno = EIO;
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
int __wrap_fallocate(int fd, int mode, off_t offset, off_t size) {
    return fails("fallocate") ? -1 : __real_fallocate(fd, mode, offset, size);
}
ssize_t __wrap_flistxattr(int fd, char* names, size_t size) {
    return fails("flistxattr") ? -1 : __real_flistxattr(fd, names, size);
}
int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    return fails("fsetxattr") ? -1 : __real_fsetxattr(fd, name, value, size, flags);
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

ino_t inodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The close of a store written after open, or after create of a missing file; the faults are
// armed for close only.
enum class Save { Beside, InPlace, NewFile };

TEST(PreferenceFileFaultTest, EachStepOfTheSaveFailsCleanly) {
    const struct {
        const char* name;
        Save save;
        std::set<std::string> steps;  // every call that the save makes, each made to fail once
    } cases[] = {
        {"new file beside the old",
         Save::Beside,
         {"fstat", "open new file", "flock", "flistxattr", "fchmod", "write", "fsync", "rename",
          "open directory", "fsync directory"}},
        {"in place", Save::InPlace, {"fstat", "fallocate", "lseek", "write", "ftruncate", "fsync"}},
        {"new file where none was",
         Save::NewFile,
         {"open new file", "flock", "fstat", "write", "fsync", "rename", "open directory",
          "fsync directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> failedSteps;
        bool done = false;
        for (int failAt = 0; !done && failAt < 100; ++failAt) {
            SCOPED_TRACE("failing call " + std::to_string(failAt));
            TempDir dir;
            auto path = dir / "glgr.ini";
            PreferenceFile prefs;
            if (c.save == Save::NewFile) {
                ASSERT_TRUE(prefs.create(path));
                prefs.selectGroup("general");
                prefs.writeInt("encoding", 1);
                prefs.writeInt("hexnum", 0);
            } else {
                ASSERT_TRUE(openEdited(prefs, path));
            }
            arm(failAt);
            if (c.save == Save::InPlace) {
                faults.always["open new file"] = EACCES;
            }
            const bool saved = prefs.close();
            disarm();
            if (faults.failed.empty()) {
                EXPECT_TRUE(saved);
                EXPECT_EQ(readBytes(path), kNew);
                EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
                done = true;
                continue;
            }
            SCOPED_TRACE(faults.failed);
            failedSteps.insert(faults.failed);
            std::vector<std::string> before(faults.log.begin(), faults.log.end() - 1);
            EXPECT_FALSE(saved);
            EXPECT_EQ(prefs.lastError().value(), EIO);
            const bool written = c.save == Save::InPlace && contains(before, "write");
            EXPECT_EQ(prefs.lastError().category() == partlyWrittenCategory(), written)
                << "partly written exactly when the old bytes may be gone";
            if (contains(before, "rename") || written) {
                EXPECT_EQ(readBytes(path), kNew) << "in place, but not known to be on disk";
            } else if (c.save == Save::NewFile) {
                EXPECT_TRUE(namesIn(dir.path()).empty()) << "no file at the name, none beside";
                continue;
            } else {
                EXPECT_EQ(readBytes(path), kOld);
            }
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(failedSteps, c.steps);
    }
}

// Where the new file cannot take the name or what the old one has, the old one is rewritten in
// place: a bind-mounted file (EBUSY), a sticky directory (EPERM), an attribute or a group the
// new file may not be given.
TEST(PreferenceFileFaultTest, NewFileThatCannotStandInRewritesInPlace) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        const char* call;
        int error;
        bool attribute;  // the old file has user.note
        bool group;      // the old file has another group, so the new one must be given it
    } cases[] = {
        {"bind-mounted file", "rename", EBUSY, false, false},
        {"sticky directory", "rename", EPERM, false, false},
        {"attribute refused", "fsetxattr", EPERM, true, false},
        {"group refused", "fchown", EPERM, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir / "glgr.ini";
        PreferenceFile prefs;
        ASSERT_TRUE(openEdited(prefs, path));
        if (c.attribute && ::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0) {
            std::cout << "skipped: the scratch file system has no user attributes\n";
            continue;
        }
        if (c.group && (!root || ::chown(path.c_str(), 1234, 5678) != 0)) {
            std::cout << "skipped: giving a file another group needs root\n";
            continue;
        }
        const ino_t before = inodeOf(path);
        arm(-1);
        faults.always[c.call] = c.error;
        EXPECT_TRUE(prefs.close()) << prefs.lastError().message();
        disarm();
        EXPECT_EQ(readBytes(path), kNew);
        EXPECT_EQ(inodeOf(path), before) << "the same file, rewritten";
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
        char note[8] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.note", note, sizeof note), c.attribute ? 4 : -1);
    }

    // Other rename failures are failures.
    TempDir dir;
    auto path = dir / "glgr.ini";
    PreferenceFile prefs;
    ASSERT_TRUE(openEdited(prefs, path));
    arm(-1);
    faults.always["rename"] = EXDEV;
    EXPECT_FALSE(prefs.close());
    disarm();
    EXPECT_EQ(prefs.lastError(), std::error_code(EXDEV, std::system_category()));
    EXPECT_EQ(readBytes(path), kOld);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
}

// In place, a shorter text is filled out with line ends over the old tail, so that a save cut
// short after its write leaves the new lines and blank ones, never the old tail behind them; the
// failure then says the file may be incomplete.
TEST(PreferenceFileFaultTest, InPlaceRewriteLeavesNoOldTail) {
    const std::string tail = "a tail longer than the new text, which must not outlive it\n";
    const struct {
        const char* name;
        const char* call;
        int failingWrite;
        std::string content;  // the file after the failure
    } cases[] = {
        {"cut fails", "ftruncate", 0,
         kNew + std::string(kOld.size() + tail.size() - kNew.size(), '\n')},
        {"write fails halfway", nullptr, 2, kNew.substr(0, 8) + kOld.substr(8) + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir / "glgr.ini";
        PreferenceFile prefs;
        ASSERT_TRUE(openEdited(prefs, path));
        writeBytes(path, kOld + tail);  // the file open is the one rewritten
        arm(-1);
        faults.always["open new file"] = EACCES;
        faults.writeChunk = 8;
        faults.failingWrite = c.failingWrite;
        if (c.call != nullptr) {
            faults.always[c.call] = EIO;
        }
        EXPECT_FALSE(prefs.close());
        disarm();
        EXPECT_EQ(prefs.lastError().category(), partlyWrittenCategory());
        EXPECT_EQ(prefs.lastError(), std::errc::io_error);
        EXPECT_EQ(prefs.lastError().message(),
                  std::error_code(EIO, std::system_category()).message() +
                      "; the file may be incomplete");
        EXPECT_EQ(readBytes(path), c.content);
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
