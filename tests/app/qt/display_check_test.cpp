// The check that runs before Qt starts, and what the program does when it finds no display.
#include "app/qt/display_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Sets (or, with nullopt, removes) environment variables and puts the old values back.
class ScopedEnv {
  public:
    // The old value is copied into saved_ before the variable changes, since the pointer from
    // getenv may not outlive a setenv. A variable that did not exist is saved as nullopt, which is
    // different from one that was set but empty.
    explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    // A name saved as nullopt is removed again, so a variable the test introduced does not leak
    // into later tests.
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            set(name, value);
        }
    }

  private:
    // The last argument of setenv makes it overwrite a value that is already there. An empty
    // string is still set as a value; only nullopt removes the name.
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

constexpr const char* kNoServer = ":9876";  // no X server listens there

TEST(DisplayCheck, NamesTheCauseWhenNoDisplayCanBeReached) {
    TempDir runtime;
    struct Case {
        const char* name;
        // Variables not named here keep what the test process inherited, so a case must list each
        // one its result depends on.
        std::map<std::string, std::optional<std::string>> env;
        std::string platform;         // asked of Qt
        const char* problemMentions;  // nullptr: no problem
    };
    const std::optional<std::string> unset;
    // Where several platforms fail, the expected text tells which cause is reported. With
    // "xcb;wayland" both fail and the first in the list is named, hence kNoServer; with no
    // platform set and both unreachable it is the Wayland name, "none-here". The fresh runtime
    // directory ensures that no such socket exists.
    const Case cases[] = {
        {"offscreen needs none",
         {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", unset}},
         "",
         nullptr},
        {"minimal needs none", {{"QT_QPA_PLATFORM", "minimal"}}, "", nullptr},
        {"xcb without server", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kNoServer}}, "", kNoServer},
        {"xcb without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", unset}}, "", "DISPLAY"},
        {"a later platform in the list",
         {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", kNoServer}},
         "",
         nullptr},
        {"first cause of a list",
         {{"QT_QPA_PLATFORM", "xcb;wayland"},
          {"DISPLAY", kNoServer},
          {"WAYLAND_DISPLAY", "none-here"},
          {"XDG_RUNTIME_DIR", runtime.path().string()}},
         "",
         kNoServer},
        {"wayland without compositor",
         {{"QT_QPA_PLATFORM", "wayland"},
          {"WAYLAND_DISPLAY", "none-here"},
          {"XDG_RUNTIME_DIR", runtime.path().string()}},
         "",
         "none-here"},
        {"unset, nothing set",
         {{"QT_QPA_PLATFORM", unset}, {"DISPLAY", unset}, {"WAYLAND_DISPLAY", unset}},
         "",
         "DISPLAY is not set"},
        {"unset, neither reachable",
         {{"QT_QPA_PLATFORM", unset},
          {"DISPLAY", kNoServer},
          {"WAYLAND_DISPLAY", "none-here"},
          {"XDG_RUNTIME_DIR", runtime.path().string()}},
         "",
         "none-here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so the environment is restored before the next case sets its
        // own.
        ScopedEnv env(c.env);
        const DisplayChoice choice = chooseDisplay();
        EXPECT_EQ(choice.platform, c.platform);
        if (c.problemMentions == nullptr) {
            EXPECT_EQ(choice.problem, "");
        } else {
            EXPECT_NE(choice.problem.find(c.problemMentions), std::string::npos) << choice.problem;
            // The program prints the problem after a prefix as a single line, so it must hold no
            // line break.
            EXPECT_EQ(choice.problem.find('\n'), std::string::npos);
        }
    }
}

TEST(DisplayCheck, ReachesAWaylandSocket) {
    TempDir runtime;
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime / "wayland-test").string();
    // The zeroed address and the limit of one byte less than the array keep the path terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing calls accept: a connection to a listening Unix socket completes once it is in the
    // backlog, so the check can run in this same thread.
    ASSERT_EQ(::listen(server, 1), 0);
    ScopedEnv env({{"QT_QPA_PLATFORM", "wayland"},
                   {"WAYLAND_DISPLAY", "wayland-test"},
                   {"XDG_RUNTIME_DIR", runtime.path().string()}});
    // Connected; what may remain is Qt's Wayland plugin, which Debian packages apart.
    const std::string problem = chooseDisplay().problem;
    EXPECT_TRUE(problem.empty() || problem.find("plugin") != std::string::npos) << problem;
    ::close(server);
}

// Runs the program in dir with the given environment prefix; returns its exit status.
int runProgram(const TempDir& dir, const std::string& env) {
    // The shell splits env into words, so it can hold both -u options and assignments. The cd
    // makes the output files, and whatever the program writes by relative path, land in dir.
    const std::string command = "cd '" + dir.path().string() + "' && env " + env + " '" +
                                GLYPHGRID_EXE + "' >out.txt 2>err.txt </dev/null";
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code. The -1 covers a shell that could not be
    // started or did not exit normally, and matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GlyphgridProgram, WithoutDisplayPrintsOneLineExitsOneAndLeavesTheSettings) {
    // The CRLF endings and the comment line would reveal a file that was parsed and written back,
    // even with the same setting.
    const std::string before = "[general]\r\nencoding = 2\r\n; mine\r\n";
    // The first prefix leaves the platform open with an unreachable X display; the second asks for
    // xcb with no DISPLAY at all.
    for (const char* env : {"-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:9876",
                            "-u DISPLAY QT_QPA_PLATFORM=xcb"}) {
        for (const bool fileExists : {false, true}) {
            SCOPED_TRACE(::testing::Message() << env << (fileExists ? ", with file" : ""));
            // A new directory for each round, so no settings or output of an earlier run can
            // satisfy the checks.
            TempDir dir;
            if (fileExists) {
                writeBytes(dir / "glgr.ini", before);
            }
            EXPECT_EQ(runProgram(dir, env), 1);
            const std::string err = readBytes(dir / "err.txt");
            EXPECT_TRUE(err.starts_with("glyphgrid: cannot open the window: ")) << err;
            // Exactly one newline also rules out extra lines from Qt itself.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(readBytes(dir / "out.txt"), "");
            // Without a file beforehand, the failed start must not create one.
            EXPECT_EQ(std::filesystem::exists(dir / "glgr.ini"), fileExists);
            if (fileExists) {
                EXPECT_EQ(readBytes(dir / "glgr.ini"), before);
            }
        }
    }
}

}  // namespace
}  // namespace glyphgrid
