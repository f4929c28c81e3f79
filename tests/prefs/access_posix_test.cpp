// Access rules that only POSIX has: permission bits, checked as a user they bind.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// Runs check in a process without the right to write the files: as root (which writes through
// permission bits) in a child that drops to nobody, otherwise here. Returns its exit code.
int withoutWriteAccess(const std::function<int()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    pid_t child = ::fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return 101;
    }
    return WEXITSTATUS(status);
}

TEST(PreferenceFileAccessTest, ReadOnlyFileReadsButKeepsItsContent) {
    TempDir dir;
    auto path = dir / "p.ini";
    auto lockedDir = dir / "locked";
    const std::string original = "[general]\nencoding=2\n";
    writeBytes(path, original);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(lockedDir);
    fs::permissions(lockedDir, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);

    int failed = withoutWriteAccess([&] {
        PreferenceFile prefs;
        if (!prefs.open(path)) {
            return 1;
        }
        if (!prefs.selectGroup("general") || prefs.readInt("encoding", 0) != 2) {
            return 2;
        }
        prefs.writeInt("encoding", 1);
        prefs.close();
        if (prefs.create(path)) {
            return 3;
        }
        if (prefs.open(lockedDir / "p.ini")) {
            return 4;
        }
        writeGeneral(prefs);
        prefs.close();
        return 0;
    });
    EXPECT_EQ(failed, 0) << "1 open, 2 read, 3 create succeeded, 4 open of missing file";
    EXPECT_EQ(readBytes(path), original);
    EXPECT_FALSE(fs::exists(lockedDir / "p.ini"));
}

}  // namespace
}  // namespace glyphgrid
