// The close signals as the event loop sees them: each handled signal calls back once from the
// loop, an ignored one stays ignored, and once nothing watches, a signal does nothing at all.
#include "app/qt/close_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

namespace glyphgrid {
namespace {

// Runs the loop until calls reaches wanted or the time (ms) has passed.
void runLoopUntil(const int& calls, int wanted, int limit = 1000) {
    QElapsedTimer timer;
    timer.start();
    while (calls < wanted && timer.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

sighandler_t actionOf(int signal) {
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST(CloseSignalsTest, EachSignalCallsBackFromTheLoop) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        int calls = 0;
        {
            CloseSignals watcher;
            ASSERT_TRUE(watcher.watch([&] { ++calls; }));
            std::raise(signal);
            EXPECT_EQ(calls, 0);  // not from the handler
            runLoopUntil(calls, 1);
            EXPECT_EQ(calls, 1);
            // Two before the loop runs make at least one call; none is lost.
            std::raise(signal);
            std::raise(signal);
            runLoopUntil(calls, 2);
            EXPECT_GE(calls, 2);
        }
        // A process on its way out after its save: the signal must not end it with its status.
        const int before = calls;
        std::raise(signal);
        runLoopUntil(calls, before + 1, 200);
        EXPECT_EQ(calls, before);
        EXPECT_NE(actionOf(signal), SIG_DFL);
    }
}

TEST(CloseSignalsTest, IgnoredSignalStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    int calls = 0;
    {
        CloseSignals watcher;
        ASSERT_TRUE(watcher.watch([&] { ++calls; }));
        EXPECT_EQ(actionOf(SIGHUP), SIG_IGN);
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        runLoopUntil(calls, 1);
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(actionOf(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

TEST(CloseSignalsTest, OnlyOneWatcherAtATime) {
    int calls = 0;
    {
        CloseSignals first;
        CloseSignals second;
        EXPECT_TRUE(first.watch([] {}));
        EXPECT_FALSE(second.watch([] {}));
    }
    std::raise(SIGTERM);  // while nobody watches: answered by nothing, also later
    CloseSignals third;
    EXPECT_TRUE(third.watch([&] { ++calls; }));
    runLoopUntil(calls, 1, 200);
    EXPECT_EQ(calls, 0);
    std::raise(SIGTERM);
    runLoopUntil(calls, 1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace glyphgrid

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
