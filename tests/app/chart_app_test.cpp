#include "app/chart_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/chart_keys.h"
#include "chart_app_under_test.h"
#include "prefs/preference_file.h"
#include "scripted_toolkit.h"
#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::ChartAppUnderTest;
using testing::closeEvent;
using testing::enterAt;
using testing::keyEvent;
using testing::leftClick;
using testing::menuEvent;
using testing::moveTo;
using testing::readBytes;
using testing::rightClick;
using testing::ScriptedEvent;
using testing::ScriptedKeys;
using testing::ScriptedToolkit;
using testing::Session;
using testing::sessionEnd;
using testing::systemMessage;
using testing::TempDir;
using testing::writeBytes;
using Log = std::vector<std::string>;

// The file as the store writes it for the two keys.
std::string savedSettings(int encoding, int hexnum) {
    return "\xEF\xBB\xBF\r\n[general]\r\nencoding = " + std::to_string(encoding) +
           "\r\nhexnum = " + std::to_string(hexnum) + "\r\n";
}

// The tests below check the calls whose order the program's design fixes, and the absence of
// calls that would be faults (a repaint on entering, a copy from the strip), but let other
// calls come and go.

// The calls made while handling each scripted event: the log cut at every wait.
std::vector<Log> reactions(const Log& log) {
    std::vector<Log> cut;
    for (const std::string& line : log) {
        if (line == "wait") {
            cut.emplace_back();
        } else if (!cut.empty()) {
            cut.back().push_back(line);
        }
    }
    return cut;
}

// The lines of the given kinds (the first word of a line), in their order.
Log only(const Log& log, std::initializer_list<std::string_view> kinds) {
    Log kept;
    for (const std::string& line : log) {
        const std::string_view kind = std::string_view(line).substr(0, line.find(' '));
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
            kept.push_back(line);
        }
    }
    return kept;
}

// Succeeds if the wanted lines appear in the log in this order, with anything in between.
::testing::AssertionResult inOrder(const Log& log, const Log& wanted) {
    auto at = log.begin();
    for (const std::string& line : wanted) {
        at = std::find(at, log.end(), line);
        if (at == log.end()) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "'" << line << "' missing or out of order in:";
            for (const std::string& l : log) {
                failure << "\n  " << l;
            }
            return failure;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The page items that the check-mark calls leave checked.
std::set<int> checkedItems(const Log& log) {
    std::set<int> checked;
    for (const std::string& line : only(log, {"check"})) {
        const int id = std::stoi(line.substr(6));
        if (line.ends_with(" on")) {
            checked.insert(id);
        } else {
            checked.erase(id);
        }
    }
    return checked;
}

TEST(ChartAppStartUp, RunsInOrderAndSavesDefaultsOnFirstRun) {
    Session r;
    EXPECT_EQ(r.run({closeEvent()}), 0);
    const Log& log = r.toolkit.log;
    const Log steps = {
        "openWindow 'Glyphgrid " GLYPHGRID_VERSION " by Marrowfen' 264x256",
        "createCanvas at 0,0 264x256",
        "title $00/0",
        "pass",
        "createMenu",
        "item 0 KOI8R",
        "item 1 CP866",
        "item 2 Cp1251",
        "separator",
        "item 4 About\u2026",
        "check 0 off",
        "check 1 off",
        "check 2 off",
        "check 1 on",
        "title $00/0",
        "pass",
        "wait",
        "release",
    };
    EXPECT_TRUE(inOrder(log, steps));
    EXPECT_EQ(log.front(), steps.front());
    EXPECT_EQ(log.back(), "release");
    // The menu holds exactly its five entries, and only the page shown is checked.
    EXPECT_EQ(only(log, {"item", "separator"}), Log(steps.begin() + 5, steps.begin() + 10));
    EXPECT_EQ(checkedItems(log), std::set<int>{1});
    EXPECT_EQ(r.app.page, 1);
    EXPECT_EQ(r.app.hexnum, 0);
    EXPECT_EQ(r.app.margin, 8);
    EXPECT_TRUE(std::holds_alternative<CloseRequested>(r.app.lastEvent));
    EXPECT_EQ(r.settings(), savedSettings(1, 0));
}

TEST(ChartAppSettings, AreReadAtStartAndRewrittenWholeAtExit) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        int page;
        std::string after;
    };
    const Case cases[] = {
        {"missing file", nullptr, 1, savedSettings(1, 0)},
        {"encoding 0 without hexnum, other lines dropped",
         "; mine\n[other]\nencoding=2\n[General]\nEncoding=0\nwidth=3\n", 0, savedSettings(0, 1)},
        {"encoding 2 hexnum 0", "[general]\r\nencoding = 2\r\nhexnum = 0\r\n", 2,
         savedSettings(2, 0)},
        {"no general group", "[other]\nencoding=2\nhexnum=0\n", 1, savedSettings(1, 1)},
        {"encoding past the tables", "[general]\nencoding=7\nhexnum=0\n", 1, savedSettings(1, 0)},
        {"negative encoding", "[general]\nencoding=-1\n", 1, savedSettings(1, 1)},
        {"About's identifier as encoding", "[general]\nencoding=4\n", 1, savedSettings(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session r;
        if (c.before != nullptr) {
            writeBytes(r.dir / "glgr.ini", c.before);
        }
        EXPECT_EQ(r.run({closeEvent()}), 0);
        EXPECT_EQ(r.app.page, c.page);
        EXPECT_EQ(checkedItems(r.toolkit.log), std::set<int>{c.page});
        EXPECT_EQ(r.settings(), c.after);
    }
}

TEST(ChartAppSettings, LeavesExactlyTheFortyTwoBytesForEncodingOneHexnumOne) {
    Session r;
    writeBytes(r.dir / "glgr.ini", "[general]\nhexnum=1\nencoding=1\nextra=9\n[more]\nx=1\n");
    r.run({closeEvent()});
    const unsigned char expected[] = {
        0xEF, 0xBB, 0xBF, 0x0D, 0x0A, 0x5B, 0x67, 0x65, 0x6E, 0x65, 0x72, 0x61, 0x6C, 0x5D,
        0x0D, 0x0A, 0x65, 0x6E, 0x63, 0x6F, 0x64, 0x69, 0x6E, 0x67, 0x20, 0x3D, 0x20, 0x31,
        0x0D, 0x0A, 0x68, 0x65, 0x78, 0x6E, 0x75, 0x6D, 0x20, 0x3D, 0x20, 0x31, 0x0D, 0x0A};
    EXPECT_EQ(r.settings(), std::string(std::begin(expected), std::end(expected)));
}

TEST(ChartAppMenu, PageItemsSwitchMoveTheCheckAndOutlineCellZero) {
    for (const int id : {0, 1, 2}) {
        SCOPED_TRACE(id);
        Session r;
        r.run({moveTo({100, 100}), menuEvent(id), closeEvent()});
        const std::vector<Log> handled = reactions(r.toolkit.log);
        ASSERT_EQ(handled.size(), 3u);
        EXPECT_TRUE(inOrder(handled[0], {"title $66/102", "pass"}));
        // Cell 0 is outlined wherever the pointer is, after the marks have moved.
        EXPECT_TRUE(
            inOrder(handled[1], {"check 0 off", "check 1 off", "check 2 off",
                                 "check " + std::to_string(id) + " on", "title $00/0", "pass"}));
        EXPECT_EQ(only(handled[1], {"title"}).back(), "title $00/0");
        EXPECT_EQ(checkedItems(r.toolkit.log), std::set<int>{id});
        EXPECT_EQ(r.app.page, id);
        EXPECT_EQ(r.settings(), savedSettings(id, 0));
    }
}

TEST(ChartAppMenu, AboutShowsTheBoxAndOtherIdentifiersDoNothing) {
    Session about;
    about.run({menuEvent(4), closeEvent()});
    EXPECT_EQ(only(reactions(about.toolkit.log).at(0), {"messageBox"}),
              Log{"messageBox 'About' 'Glyphgrid " GLYPHGRID_VERSION " by Marrowfen'"});

    for (const int id : {3, 5, -1, 13100}) {
        SCOPED_TRACE(id);
        Session r;
        r.run({menuEvent(id), closeEvent()});
        EXPECT_EQ(reactions(r.toolkit.log).at(0), Log{});
        EXPECT_EQ(r.app.page, 1);
        EXPECT_EQ(r.app.hexnum, 0);
    }
}

TEST(ChartAppCanvas, LeftClickCopiesTheCodeAsItsOwnCodePoint) {
    struct Case {
        PointerPos at;
        const char* logged;  // nullptr: nothing copied
        std::u16string text;
    };
    const Case cases[] = {
        {{20, 70}, "clipboard 0041", u"A"},         // cell 0x41
        {{16, 192}, "clipboard 00C1", u"\u00C1"},   // cell 0xC1, whatever the page shows there
        {{255, 255}, "clipboard 00FF", u"\u00FF"},  // last cell
        {{0, 0}, "clipboard", u""},                 // code 0: the empty text, still copied
        {{-5, 20}, "clipboard 0010", u"\u0010"},    // truncation toward zero: column 0
        {{256, 10}, nullptr, u"keep"},              // right-hand strip
        {{263, 255}, nullptr, u"keep"},
        {{10, 256}, nullptr, u"keep"},  // below the grid, possible while captured
        {{-16, 10}, nullptr, u"keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        Session r;
        r.app.clipText = u"keep";
        r.run({leftClick(c.at), closeEvent()});
        const Log copies = only(reactions(r.toolkit.log).at(0), {"clipboard", "showMenu"});
        EXPECT_EQ(copies, c.logged != nullptr ? Log{c.logged} : Log{});
        EXPECT_EQ(r.app.clipText, c.text);
    }
}

// Shift+click, Shift+Enter and Ctrl+Shift+C copy what the cell shows, the character its
// accessible name gives; a byte the page leaves unassigned keeps the clipboard. Each copy, of
// either kind, is announced, also the one that copied nothing.
TEST(ChartAppCanvas, ShiftedCopiesTakeTheCharacterTheCellShowsAndEveryCopyIsSaid) {
    struct Case {
        int page;
        std::uint8_t cell;
        const char* how;
        const char* logged;  // nullptr: nothing copied
        const char* said;
        std::u16string text;
    };
    const Case cases[] = {
        {2, 0xC1, "shift click", "clipboard 0411", "copied \u0411", u"\u0411"},
        {1, 0xC1, "shift enter", "clipboard 2534", "copied \u2534", u"\u2534"},
        {1, 0x01, "ctrl shift c", "clipboard 263A", "copied \u263A", u"\u263A"},
        {0, 0xC1, "shift click", "clipboard 0430", "copied \u0430", u"\u0430"},
        // Undrawn: the page's own character for the byte.
        {0, 0x80, "shift enter", "clipboard 2500", "copied \u2500", u"\u2500"},
        {2, 0x98, "shift click", nullptr, "nothing copied, 98 unassigned", u"keep"},
        {2, 0x98, "ctrl shift c", nullptr, "nothing copied, 98 unassigned", u"keep"},
        {2, 0x20, "shift enter", "clipboard 0020", "copied SPACE", u" "},
        {1, 0x00, "shift click", "clipboard", "copied empty text", u""},
        // The plain gestures keep copying the code point.
        {2, 0xC1, "click", "clipboard 00C1", "copied \u00C1, U+00C1", u"\u00C1"},
        {0, 0x80, "enter", "clipboard 0080", "copied U+0080", u"\u0080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.how << " page " << c.page << " cell " << int{c.cell});
        const PointerPos centre = cellCentre(c.cell);
        const std::string how = c.how;
        const ScriptedEvent gesture = how == "shift click"
                                          ? ScriptedEvent{Clicked{MouseButton::Left, centre, true}}
                                      : how == "click"        ? leftClick(centre)
                                      : how == "shift enter"  ? keyEvent(Key::Enter, false, true)
                                      : how == "ctrl shift c" ? keyEvent(Key::C, true, true)
                                                              : keyEvent(Key::Enter);
        Session r;
        r.app.clipText = u"keep";
        r.run({menuEvent(c.page), moveTo(centre), gesture, closeEvent()});
        Log want = c.logged != nullptr ? Log{c.logged} : Log{};
        want.push_back(std::string("announce ") + c.said);
        EXPECT_EQ(only(reactions(r.toolkit.log).at(2), {"clipboard", "announce"}), want);
        EXPECT_EQ(r.app.clipText, c.text);
    }
}

// A Shift+right click is a right click.
TEST(ChartAppCanvas, ShiftRightClickOpensTheMenu) {
    Session r;
    r.run({{Clicked{MouseButton::Right, {30, 40}, true}}, closeEvent()});
    EXPECT_EQ(only(reactions(r.toolkit.log).at(0), {"showMenu", "clipboard"}), Log{"showMenu"});
}

TEST(ChartAppCanvas, RightClickOpensTheMenuAndMovesRepaintAtThePointer) {
    Session r;
    r.run({rightClick({30, 40}), enterAt({30, 40}), moveTo({30, 40}), moveTo({260, 40}),
           moveTo({-300, 900}), closeEvent()});
    const std::vector<Log> handled = reactions(r.toolkit.log);
    ASSERT_EQ(handled.size(), 6u);
    const Log painting = {"title $21/33", "pass"};
    EXPECT_EQ(only(handled[0], {"showMenu", "title", "pass"}), Log{"showMenu"});
    EXPECT_EQ(only(handled[1], {"title", "pass"}), Log{});  // entering repaints nothing
    EXPECT_EQ(only(handled[2], {"title", "pass"}), painting);
    // The strip and beyond: repainted without an outline, the title kept.
    EXPECT_EQ(only(handled[3], {"title", "pass"}), Log{"pass"});
    EXPECT_EQ(only(handled[4], {"title", "pass"}), Log{"pass"});
}

TEST(ChartAppLoop, HandledSystemMessagesOnlyPollEscape) {
    Session r;
    r.run({systemMessage(), systemMessage(), closeEvent()});
    const std::vector<Log> handled = reactions(r.toolkit.log);
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0], Log{});
    EXPECT_EQ(handled[1], Log{});
    EXPECT_EQ(r.keys.polls, 3);
}

TEST(ChartAppLoop, OnlyExactlyDownAndPressedEndsAtOnceThenSaves) {
    struct Case {
        std::uint16_t word;
        bool ends;
    };
    const Case cases[] = {{0x8001, true},  {0x8000, false}, {0x0001, false},
                          {0x8003, false}, {0xC001, false}, {0x0000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Session r;
        r.keys.words = {c.word};
        // The pressed poll comes with a menu event, which must then go unhandled.
        r.run({menuEvent(2), closeEvent()});
        EXPECT_EQ(r.app.page, c.ends ? 1 : 2);
        EXPECT_EQ(r.keys.polls, c.ends ? 1 : 2);
        EXPECT_EQ(r.toolkit.log.back(), "release");
        EXPECT_EQ(r.settings(), savedSettings(r.app.page, 0));
    }
}

TEST(ChartAppLoop, EndsOnTheCloseEventAfterHandlingEverythingBefore) {
    Session r;
    r.run({menuEvent(0), leftClick({20, 70}), closeEvent(), menuEvent(2)});
    EXPECT_EQ(r.app.page, 0);
    EXPECT_EQ(r.app.clipText, u"A");
    EXPECT_EQ(r.toolkit.script.size(), 1u);  // nothing after the close event was waited for
    EXPECT_EQ(r.keys.polls, 3);
    EXPECT_EQ(r.toolkit.log.back(), "release");
    EXPECT_EQ(r.settings(), savedSettings(0, 0));
}

// A session that ends under the program saves at once, the bytes of a normal exit, and the end
// of the run saves again only when the page changed since. A file that stands for "saved again"
// shows whether the run's end wrote. Table: events; the file just after the (first) session
// end; the file after the run.
TEST(ChartAppSessionEnd, SavesAtOnceAndTheRunsEndOnlyWhatChangedSince) {
    const std::string untouched = "not written since";
    const struct {
        const char* name;
        std::vector<ScriptedEvent> events;
        std::string atSessionEnd;
        std::string atExit;
    } cases[] = {
        {"a page chosen",
         {menuEvent(2), sessionEnd(), closeEvent()},
         savedSettings(2, 0),
         untouched},
        {"the start-up page", {sessionEnd()}, savedSettings(1, 0), untouched},
        {"ended twice", {menuEvent(0), sessionEnd(), sessionEnd()}, savedSettings(0, 0), untouched},
        {"a page chosen after it",
         {sessionEnd(), menuEvent(2)},
         savedSettings(1, 0),
         savedSettings(2, 0)},
        {"a page chosen and back",
         {sessionEnd(), menuEvent(2), menuEvent(1)},
         savedSettings(1, 0),
         untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session r;
        std::vector<std::string> seen;
        r.toolkit.afterSessionEnd = [&] {
            seen.push_back(r.settings());
            writeBytes(r.dir / "glgr.ini", untouched);
        };
        EXPECT_EQ(r.run(c.events), 0);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.atSessionEnd);
        for (std::size_t i = 1; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i], untouched) << "saved again at session end " << i + 1;
        }
        EXPECT_EQ(r.settings(), c.atExit);
        EXPECT_EQ(r.toolkit.sessionEndsKept, std::vector<bool>(seen.size(), true));
        // Once the run has ended nothing saves any more.
        r.toolkit.endSessionNow();
        EXPECT_EQ(r.settings(), c.atExit);
    }
}

// A failed save as the session ends goes to stderr only, as no one may be left to close a box;
// the run's end tries again, and says it on stderr alone too.
TEST(ChartAppSessionEnd, FailedSaveGoesToStderrOnlyAndTheRunsEndTriesAgain) {
    TempDir dir;
    const auto path = dir / "missing" / "glgr.ini";
    ScriptedToolkit toolkit;
    ScriptedKeys keys;
    ChartApp app{toolkit, keys, path};
    std::string atSessionEnd;
    toolkit.afterSessionEnd = [&] {
        atSessionEnd = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
    };
    toolkit.script.assign({sessionEnd(), closeEvent()});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.run(), 1);
    const std::string atExit = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(atSessionEnd.starts_with("glyphgrid: cannot save ")) << atSessionEnd;
    EXPECT_EQ(toolkit.sessionEndsKept, std::vector<bool>{false}) << "the binding is told";
    EXPECT_EQ(atExit, atSessionEnd);
    EXPECT_EQ(std::count_if(toolkit.log.begin(), toolkit.log.end(),
                            [](auto& line) { return line.starts_with("reportFailure"); }),
              0);
    EXPECT_EQ(toolkit.log.back(), "release");
}

// The session may end on a thread of the toolkit's own while the loop goes on changing the page
// (Qt's Wayland reader does so): the run's end still leaves the last page in the file, whichever
// of the saves between came last. The ThreadSanitizer build runs this too, where any state the
// two threads shared without the lock would show.
TEST(ChartAppSessionEnd, EndsOnAnotherThreadWhileTheLoopChangesThePage) {
    for (const int last : {0, 2}) {
        SCOPED_TRACE(last);
        Session r;
        std::vector<ScriptedEvent> events{sessionEnd()};
        for (int i = 0; i < 400; ++i) {
            events.push_back(menuEvent((i % 2 == 0) == (last == 0) ? 2 : 0));
        }
        std::atomic<bool> running{true};
        std::thread reader;
        r.toolkit.afterSessionEnd = [&] {
            reader = std::thread([&] {
                while (running.load()) {
                    r.toolkit.endSessionNow();
                }
            });
        };
        const int status = r.run(events);
        running.store(false);
        reader.join();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(r.app.page, last);
        EXPECT_EQ(r.settings(), savedSettings(last, 0));
    }
}

TEST(ChartAppFailure, WindowThatCannotOpenTouchesNoSettingsAndExitsWithOne) {
    for (const bool fileExists : {false, true}) {
        SCOPED_TRACE(fileExists);
        Session r;
        const std::string before = "[general]\nencoding=2\n";
        if (fileExists) {
            writeBytes(r.dir / "glgr.ini", before);
        }
        r.toolkit.openFails = true;
        ::testing::internal::CaptureStderr();
        const int status = r.run({});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        // Straight from the window to the release, the line shown on the way: no canvas, no
        // menu, no paint, no loop.
        EXPECT_EQ(only(r.toolkit.log, {"openWindow", "createCanvas", "createMenu", "title", "pass",
                                       "wait", "reportFailure", "release"}),
                  (Log{"openWindow 'Glyphgrid " GLYPHGRID_VERSION " by Marrowfen' 264x256",
                       "reportFailure " + err.substr(0, err.size() - 1), "release"}));
        EXPECT_NE(err.find("no display here"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.ends_with("\n"));
        EXPECT_EQ(r.app.page, 1);
        EXPECT_EQ(std::filesystem::exists(r.dir / "glgr.ini"), fileExists);
        if (fileExists) {
            EXPECT_EQ(r.settings(), before);
        }
    }
}

// A save that fails says so in one line, naming the file by its full path (a relative one from
// the current directory) and the cause, and the status is 1.
TEST(ChartAppFailure, SaveThatFailsIsReportedAndExitsWithOne) {
    TempDir dir;
    std::filesystem::create_directory(dir / "taken");
    const auto startedIn = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const struct {
        std::filesystem::path path;  // as the program is given it
        std::filesystem::path shown;
        const char* cause;
    } cases[] = {
        {dir / "missing" / "glgr.ini", dir / "missing" / "glgr.ini", "No such file or directory"},
        {dir / "taken", dir / "taken", "Is a directory"},
        {"taken", std::filesystem::current_path() / "taken", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedToolkit toolkit;
        ScriptedKeys keys;
        ChartApp app{toolkit, keys, c.path};
        toolkit.script.assign({closeEvent()});
        ::testing::internal::CaptureStderr();
        const int status = app.run();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
#ifdef _WIN32
        // The system's own texts, which differ between Windows versions (and Wine).
        PreferenceFile probe;
        ASSERT_FALSE(probe.create(c.path));
        const std::string cause = probe.lastError().message();
#else
        const std::string cause = c.cause;
#endif
        const std::u8string shown = c.shown.u8string();
        EXPECT_EQ(err, "glyphgrid: cannot save " + std::string(shown.begin(), shown.end()) + ": " +
                           cause + "\n");
        // Shown by the toolkit as well, while the window is still there.
        EXPECT_EQ(only(toolkit.log, {"reportFailure", "release"}),
                  (Log{"reportFailure " + err.substr(0, err.size() - 1), "release"}));
        EXPECT_EQ(toolkit.log.back(), "release");
    }
    std::filesystem::current_path(startedIn);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A settings file that is there but cannot be read (here 5 GiB, sparse) is left as it was at
// the end, with one line and status 0, unless a page was chosen: that one is then saved.
TEST(ChartAppFailure, FileThatCannotBeReadIsLeftUnlessAPageWasChosen) {
    const std::uintmax_t size = std::uintmax_t{5} << 30;
    const std::string tail = "encoding = 2\n";
    const struct {
        const char* name;
        std::vector<ScriptedEvent> events;
        bool saved;
    } cases[] = {
        {"closed at once", {closeEvent()}, false},
        {"through a session end", {sessionEnd(), closeEvent()}, false},
        {"a page chosen", {menuEvent(0), closeEvent()}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session r;
        const auto path = r.dir / "glgr.ini";
        writeBytes(path, "");
        std::filesystem::resize_file(path, size - tail.size());
        {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out << tail;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(r.run(c.events), 0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.app.page, c.saved ? 0 : 1) << "the defaults, as nothing was read";
        if (c.saved) {
            EXPECT_EQ(r.settings(), savedSettings(0, 0));
            EXPECT_EQ(err, "");
            continue;
        }
        ASSERT_EQ(std::filesystem::file_size(path), size);
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(size - tail.size()));
        std::string end(tail.size(), '\0');
        in.read(end.data(), static_cast<std::streamsize>(end.size()));
        EXPECT_EQ(end, tail);
        const std::u8string shown = path.u8string();
        EXPECT_TRUE(err.starts_with("glyphgrid: left " + std::string(shown.begin(), shown.end()) +
                                    " as it was, as it could not be read: "))
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(only(r.toolkit.log, {"reportFailure"}), Log{}) << "no box for it";
    }
}

}  // namespace
}  // namespace glyphgrid
