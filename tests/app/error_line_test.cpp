// The failure line on standard error in the places that used to end the process or cut the
// line: a pipe nobody reads, a file at its size limit.
#include "app/error_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/in_child.h"
#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

const std::string kLine = "glyphgrid: cannot save /somewhere/glgr.ini: Is a directory";

// Runs check in a child with default signal actions (a script's may be ignored), as inChild.
int withDefaultSignals(const std::function<int()>& check) {
    return testing::inChild([&] {
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        return check();
    });
}

TEST(ErrorLineTest, AReaderThatHasGoneEndsNothing) {
    const int code = withDefaultSignals([] {
        int fds[2];
        if (::pipe(fds) != 0 || ::dup2(fds[1], STDERR_FILENO) < 0) {
            return 100;
        }
        ::close(fds[0]);
        return writeErrorLine(kLine) ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "1 reported as written, 2xx ended by a signal";
}

// Into a file under a size limit, the line goes whole where it fits and not at all where it
// would cross the limit, whether the file is appended to or written at its position.
TEST(ErrorLineTest, AFileSizeLimitGetsTheWholeLineOrNone) {
    const std::string before(100, 'x');
    const struct {
        const char* name;
        rlim_t limit;
        bool append;
        bool fits;
    } cases[] = {
        {"appended, room", 200, true, true},
        {"appended, no room", 120, true, false},
        {"at the position, room", 200, false, true},
        {"at the position, no room", 120, false, false},
        {"limit 0", 0, true, false},
        {"appended, exactly room", 100 + kLine.size() + 1, true, true},
        {"appended, a byte short", 100 + kLine.size(), true, false},
        {"at the position, exactly room", 100 + kLine.size() + 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "err.txt";
        writeBytes(path, before);
        const int code = withDefaultSignals([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | (c.append ? O_APPEND : 0));
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0 ||
                (!c.append && ::lseek(STDERR_FILENO, 0, SEEK_END) < 0)) {
                return 100;
            }
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 101;
            }
            return writeErrorLine(kLine) == c.fits ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "1 wrong result, 2xx ended by a signal";
        EXPECT_EQ(readBytes(path), c.fits ? before + kLine + "\n" : before);
    }
}

// With the current directory removed, a relative path is still named from the directory it
// was: the one last known.
TEST(ErrorLineTest, ARemovedFolderIsNamedAsItWasKnown) {
    TempDir dir;
    const auto folder = dir / "gone";
    std::filesystem::create_directory(folder);
    const int code = testing::inChild([&] {
        if (::chdir(folder.c_str()) != 0 ||
            fullPathText("glgr.ini") != (folder / "glgr.ini").string()) {
            return 1;
        }
        if (::rmdir(folder.c_str()) != 0) {
            return 100;
        }
        return fullPathText("glgr.ini") == (folder / "glgr.ini").string() ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1 before the removal, 2 after it";
}

}  // namespace
}  // namespace glyphgrid
