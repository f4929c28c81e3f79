// Qt's warning that the display connection broke, and an exit() meanwhile, as the program hears
// of them: the callback comes once, before the warning is printed, and only while watched.
#include "app/qt/display_loss.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace glyphgrid
