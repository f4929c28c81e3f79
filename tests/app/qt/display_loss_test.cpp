// Qt's warning that the display connection broke, and an exit() meanwhile, as the program hears
// of them: the callback comes once, before the warning is printed, and only while watched.
#include "app/qt/display_loss.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace glyphgrid {
namespace {

std::vector<std::string>* printed = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (printed != nullptr) {
        printed->push_back(message.toStdString());
    }
}

// Qt's own lines, as its X11 and Wayland platforms give them, and others that are not about the
// display. Each message goes through a fresh watcher with the capturing handler before it.
TEST(DisplayLossTest, CallsOnceBeforeQtsLineAndNotForOtherLines) {
    const struct {
        QtMsgType type;
        const char* text;
        bool lost;
    } cases[] = {
        {QtWarningMsg, "The X11 connection broke (error 1). Did the X11 server die?", true},
        {QtWarningMsg, "The Wayland connection broke. Did the Wayland compositor die?", true},
        {QtWarningMsg, "The Wayland connection experienced a fatal error: Broken pipe", true},
        {QtWarningMsg, "QXcbConnection: XCB error: 3 (BadWindow)", false},
        {QtDebugMsg, "The X11 connection broke (error 1). Did the X11 server die?", false},
        {QtWarningMsg, "Warning: The X11 connection broke", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        printed = &lines;
        const QtMessageHandler before = qInstallMessageHandler(capture);
        std::vector<std::string> atCall;
        {
            DisplayLoss loss;
            ASSERT_TRUE(loss.watch([&] {
                atCall = lines;
                atCall.push_back("called");
            }));
            DisplayLoss other;
            EXPECT_FALSE(other.watch([] {})) << "one watcher at a time";
            for (int i = 0; i < 2; ++i) {
                if (c.type == QtWarningMsg) {
                    QMessageLogger().warning("%s", c.text);
                } else {
                    QMessageLogger().debug("%s", c.text);
                }
            }
        }
        QMessageLogger().warning("%s", c.text);  // no longer watched
        qInstallMessageHandler(before);
        printed = nullptr;
        EXPECT_EQ(lines, std::vector<std::string>(3, c.text)) << "every line still printed";
        EXPECT_EQ(atCall, c.lost ? std::vector<std::string>{"called"} : std::vector<std::string>{});
    }
}

// exit() while watched, as Qt's X11 platform ends the process, calls back before the end.
TEST(DisplayLossTest, ExitWhileWatchedCallsBackFirst) {
    EXPECT_EXIT(
        {
            DisplayLoss loss;  // never destroyed: exit() leaves the stack as it is
            loss.watch([] { std::cerr << "saved" << std::endl; });
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "^saved\n$");
    EXPECT_EXIT(
        {
            DisplayLoss loss;
            loss.watch([] { std::cerr << "saved" << std::endl; });
            loss.stop();
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "^$");
}

// In a child: stderr becomes a pipe nobody reads, or a file at its size limit, with SIGPIPE and
// SIGXFSZ at their default action; then Qt's lines through a watcher, and the status Qt gives.
[[noreturn]] void printQtsLinesTo(bool deadPipe, const std::filesystem::path& file) {
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    int fd = -1;
    if (deadPipe) {
        int ends[2];
        fd = ::pipe(ends) == 0 ? ends[1] : -1;
        ::close(ends[0]);
    } else {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limit{4096, RLIM_INFINITY};
        if (fd < 0 || ::ftruncate(fd, 4096) != 0 || ::lseek(fd, 0, SEEK_END) < 0 ||
            ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::_Exit(3);
        }
    }
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
        std::_Exit(3);
    }
    DisplayLoss loss;
    loss.watch([] {});
    QMessageLogger().warning("The X11 connection broke (error 1). Did the X11 server die?");
    QMessageLogger().warning("QXcbConnection: XCB error: 3 (BadWindow)");
    std::_Exit(1);
}

// Qt's line that the display has gone, printed by Qt's own handler where it cannot go, is lost
// and the process goes on to the status Qt gives it; so does a line about anything else.
TEST(DisplayLossTest, QtsLinesMeetingADeadOrFullStderrRaiseNoSignal) {
    testing::TempDir dir;
    for (const bool deadPipe : {true, false}) {
        SCOPED_TRACE(deadPipe ? "a pipe nobody reads" : "a file at its size limit");
        EXPECT_EXIT(printQtsLinesTo(deadPipe, dir / "err"), ::testing::ExitedWithCode(1), "");
    }
}

}  // namespace
}  // namespace glyphgrid
