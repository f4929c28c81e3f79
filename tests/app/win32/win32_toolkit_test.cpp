// The Windows binding at the level of window messages: what each message turns into in the
// queue, the window's frame, the pixels it shows, the clipboard and the About box's modality.
// Runs under Wine with an X server of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/win32_toolkit.h"
#include "chart/rgb_image.h"

namespace glyphgrid {
namespace {

constexpr const char* kTitle = "Glyphgrid 1.1 by Marrowfen";

struct Seen {
    std::int32_t code;
    std::int32_t type;
    PointerPos pointer;
    friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "{" << seen.code << ", " << seen.type << ", (" << seen.pointer.x << ", "
         << seen.pointer.y << ")}";
}

Seen enter(int x, int y) {
    return {kControlEvent, kPointerEnter, {x, y}};
}
Seen move(int x, int y) {
    return {kControlEvent, kPointerMove, {x, y}};
}
Seen click(std::int32_t type, int x, int y) {
    return {kControlEvent, type, {x, y}};
}

LPARAM at(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                      static_cast<WORD>(static_cast<short>(y)));
}

// One toolkit with its window and canvas open for the whole program, found the way any program
// would find them. Under Wine without a window manager each window closed costs two seconds,
// so the tests share one and put the canvas back to its start state instead.
class Open {
  public:
    Open() {
        ::SetCursorPos(0, 0);  // not over the window, which opens in the middle of the screen
        opened =
            toolkit.openWindow(0, kTitle, 264, 256) && toolkit.createCanvas(0, 0, 0, 0, 264, 256);
        window = ::FindWindowW(L"GlyphgridWindow", nullptr);
        canvas = ::FindWindowExW(window, nullptr, L"GlyphgridCanvas", nullptr);
    }
    ~Open() { toolkit.release(); }

    // Hands out what the window procedures queued, without waiting for system messages.
    std::vector<Seen> drain() {
        std::vector<Seen> seen;
        while (toolkit.queuedEvents() > 0) {
            const std::int32_t code = toolkit.waitEvent();
            seen.push_back(
                {code, code == kControlEvent ? toolkit.eventType() : 0, toolkit.eventPointer()});
        }
        return seen;
    }

    // The pointer outside, no capture, nothing queued.
    void reset() {
        ::SendMessageW(canvas, WM_MOUSELEAVE, 0, 0);
        ::ReleaseCapture();
        drain();
    }

    Win32Toolkit toolkit;
    bool opened = false;
    HWND window = nullptr;
    HWND canvas = nullptr;
};

Open& shared() {
    static Open open;
    open.reset();
    return open;
}

TEST(Win32ToolkitTest, WindowIsFixedCentredShownAndTitled) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    ASSERT_NE(open.canvas, nullptr);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(open.window, GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(::GetMenu(open.window), nullptr);
    EXPECT_TRUE(::IsWindowVisible(open.window));

    RECT client;
    ::GetClientRect(open.window, &client);
    EXPECT_EQ(client.right, 264);
    EXPECT_EQ(client.bottom, 256);
    RECT outer;
    ::GetWindowRect(open.window, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    EXPECT_EQ(outer.left, std::max(0, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2));
    EXPECT_EQ(outer.top, std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2));

    RECT canvas;
    ::GetWindowRect(open.canvas, &canvas);
    POINT origin{0, 0};
    ::ClientToScreen(open.window, &origin);
    EXPECT_EQ(canvas.left, origin.x);
    EXPECT_EQ(canvas.top, origin.y);
    EXPECT_EQ(canvas.right - canvas.left, 264);
    EXPECT_EQ(canvas.bottom - canvas.top, 256);
    EXPECT_EQ(::GetWindowLongPtrW(open.canvas, GWL_STYLE) & (WS_TABSTOP | WS_BORDER), 0);

    // Titles are UTF-8 to the seam and UTF-16 to the system.
    wchar_t text[64];
    ::GetWindowTextW(open.window, text, 64);
    EXPECT_EQ(std::wstring(text), L"Glyphgrid 1.1 by Marrowfen");
    open.toolkit.canvas(0).setTitle("\xD0\x96 $9C/156");
    ::GetWindowTextW(open.window, text, 64);
    EXPECT_EQ(std::wstring(text), L"\u0416 $9C/156");
    open.toolkit.canvas(0).setTitle(kTitle);
}

// The image reaches the screen in its own colours and rows, top row first.
TEST(Win32ToolkitTest, EndPassShowsTheImageAsItIs) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    Canvas& canvas = open.toolkit.canvas(0);
    RgbImage* image = canvas.beginPass();
    ASSERT_NE(image, nullptr);
    DrawingPass pass(*image);
    pass.rect(0, 0, 1, 1, kRed);
    pass.rect(263, 255, 1, 1, 0x00FF00);  // green
    pass.rect(100, 0, 1, 1, 0xFF0000);    // blue
    canvas.endPass();

    HDC dc = ::GetDC(open.canvas);
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(dc, 263, 255), RGB(0, 255, 0));
    EXPECT_EQ(::GetPixel(dc, 100, 0), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 0, 255), RGB(255, 255, 255));

    // A later pass sends only the rectangles it changed, each to its own place.
    {
        DrawingPass next(*canvas.beginPass());
        next.rect(0, 0, 1, 1, kWhite);
        next.rect(5, 200, 1, 1, 0xFF0000);    // blue
        next.rect(250, 10, 2, 1, 0x00FF00);   // green
        next.rect(128, 128, 1, 1, 0x00FF00);  // green, then put back
        next.rect(128, 128, 1, 1, kWhite);
        canvas.endPass();
    }
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 5, 200), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(dc, 250, 10), RGB(0, 255, 0));
    EXPECT_EQ(::GetPixel(dc, 251, 10), RGB(0, 255, 0));
    EXPECT_EQ(::GetPixel(dc, 252, 10), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 5, 201), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 263, 255), RGB(0, 255, 0)) << "unchanged, still shown";
    EXPECT_EQ(::GetPixel(dc, 100, 0), RGB(0, 0, 255)) << "unchanged, still shown";
    ::ReleaseDC(open.canvas, dc);
    EXPECT_EQ(open.toolkit.canvas(1).beginPass(), nullptr) << "no canvas 1";
}

// Every way the system asks to close only queues the close event; the window stays.
TEST(Win32ToolkitTest, CloseRequestsOnlyQueue) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    ::SendMessageW(open.canvas, WM_MOUSEMOVE, 0, at(40, 50));  // a canvas event first
    ::SendMessageW(open.window, WM_CLOSE, 0, 0);
    ::SendMessageW(open.window, WM_SYSCOMMAND, SC_CLOSE, 0);  // the system menu and Alt+F4
    EXPECT_TRUE(::IsWindow(open.window));
    const Seen close{kCloseEvent, 0, {0, 0}};
    EXPECT_EQ(open.drain(), (std::vector<Seen>{enter(40, 50), close, close}));
}

struct Step {
    UINT message;
    WPARAM buttons;
    int x;
    int y;
};

// Mouse messages to the canvas, sent as the system would, and the events they queue.
TEST(Win32ToolkitTest, MouseMessagesBecomeCanvasEvents) {
    constexpr UINT kMove = WM_MOUSEMOVE;
    constexpr UINT kLeave = WM_MOUSELEAVE;
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<Seen> events;
    } cases[] = {
        {"the first move enters, a repeat is no move, then moves",
         {{kMove, 0, 10, 20}, {kMove, 0, 10, 20}, {kMove, 0, 30, 40}},
         {enter(10, 20), move(30, 40)}},
        {"leaving starts the rule again",
         {{kMove, 0, 1, 1}, {kMove, 0, 2, 2}, {kLeave, 0, 0, 0}, {kMove, 0, 3, 3}},
         {enter(1, 1), move(2, 2), enter(3, 3)}},
        {"a left click at the release",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5, 6}, {WM_LBUTTONUP, 0, 7, 8}},
         {click(kLeftClick, 7, 8)}},
        {"a right click",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 5, 6}, {WM_RBUTTONUP, 0, 5, 6}},
         {click(kRightClick, 5, 6)}},
        {"a drag off the canvas moves, with positions outside, and its release copies nothing",
         {{kMove, 0, 5, 6},
          {WM_LBUTTONDOWN, MK_LBUTTON, 5, 6},
          {kMove, MK_LBUTTON, -5, 300},
          {WM_LBUTTONUP, 0, -5, 300}},
         {enter(5, 6), move(-5, 300)}},
        {"the release on the strip's far side of the canvas edge",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5, 6}, {WM_LBUTTONUP, 0, 264, 6}},
         {}},
        {"the release just above the canvas",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5, 6}, {WM_LBUTTONUP, 0, 5, -1}},
         {}},
        {"the release just below the canvas",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 5, 6}, {WM_RBUTTONUP, 0, 5, 256}},
         {}},
        {"the release at the last pixel",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5, 6}, {WM_LBUTTONUP, 0, 263, 255}},
         {click(kLeftClick, 263, 255)}},
        {"a press with another button down takes no capture",
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 5, 6}, {WM_LBUTTONUP, MK_RBUTTON, 5, 6}},
         {}},
        {"a release without its press", {{WM_LBUTTONUP, 0, 5, 6}}, {}},
        {"the other button's release",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 5, 6}, {WM_RBUTTONUP, MK_LBUTTON, 5, 6}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open& open = shared();
        ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
        for (const Step& step : c.steps) {
            ::SendMessageW(open.canvas, step.message, step.buttons, at(step.x, step.y));
        }
        EXPECT_EQ(open.drain(), c.events);
        EXPECT_EQ(::GetCapture(), nullptr) << "the capture outlived the buttons";
    }
}

TEST(Win32ToolkitTest, CaptureLostBeforeTheReleaseIsNoClick) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    ::SendMessageW(open.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 6));
    EXPECT_EQ(::GetCapture(), open.canvas);
    ::ReleaseCapture();
    ::SendMessageW(open.canvas, WM_LBUTTONUP, 0, at(5, 6));
    EXPECT_TRUE(open.drain().empty());
}

struct MenuSeen {
    bool found = false;
    POINT at{};
    std::vector<bool> checked;  // by position, the separator included
};

// Looks at the popup menu from another thread while the toolkit's thread tracks it, then types
// keys into it.
void watchMenu(MenuSeen& seen, std::vector<WPARAM> keys) {
    HWND menu = nullptr;
    for (int i = 0; i < 500 && menu == nullptr; ++i) {
        menu = ::FindWindowW(L"#32768", nullptr);
        if (menu == nullptr || !::IsWindowVisible(menu)) {
            menu = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (menu == nullptr) {
        return;
    }
    seen.found = true;
    RECT rect;
    ::GetWindowRect(menu, &rect);
    seen.at = {rect.left, rect.top};
    const auto items = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; i < ::GetMenuItemCount(items); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        ::GetMenuItemInfoW(items, static_cast<UINT>(i), TRUE, &info);
        seen.checked.push_back((info.fState & MFS_CHECKED) != 0);
    }
    for (const WPARAM key : keys) {
        ::PostMessageW(menu, WM_KEYDOWN, key, 0);
        ::PostMessageW(menu, WM_KEYUP, key, 0);
    }
}

// The menu opens with its corner one pixel up and left of the cursor and shows the check marks
// set; a chosen item is queued after it closes, a dismissed menu queues nothing.
TEST(Win32ToolkitTest, MenuOpensAtTheCursorAndQueuesTheChoice) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    static const bool built = [&] {
        if (!open.toolkit.createMenu(0)) {
            return false;
        }
        open.toolkit.appendMenuItem(0, 0, "KOI8R");
        open.toolkit.appendMenuItem(0, 1, "CP866");
        open.toolkit.appendMenuItem(0, 2, "Cp1251");
        open.toolkit.appendMenuSeparator(0);
        open.toolkit.appendMenuItem(0, 4, "About\u2026");
        return true;
    }();
    ASSERT_TRUE(built);
    open.toolkit.setMenuCheck(0, 2, true);
    open.toolkit.setMenuCheck(0, 2, false);
    open.toolkit.setMenuCheck(0, 1, true);
    open.toolkit.setMenuCheck(0, 3, true);  // no such item
    const struct {
        const char* name;
        std::vector<WPARAM> keys;
        std::vector<Seen> queued;
    } cases[] = {
        {"the third item", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {{kMenuEvent, 2, {0, 0}}}},
        {"the first item", {VK_DOWN, VK_RETURN}, {{kMenuEvent, 0, {0, 0}}}},
        {"dismissed", {VK_ESCAPE}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetCursorPos(200, 150);
        MenuSeen seen;
        std::thread watcher(watchMenu, std::ref(seen), c.keys);
        open.toolkit.showMenu(0, 0);
        watcher.join();
        ASSERT_TRUE(seen.found) << "no menu appeared";
        EXPECT_EQ(seen.at.x, 199);
        EXPECT_EQ(seen.at.y, 149);
        EXPECT_EQ(seen.checked, (std::vector<bool>{false, true, false, false, false}));
        std::vector<Seen> queued;
        while (open.toolkit.queuedEvents() > 0) {
            const std::int32_t code = open.toolkit.waitEvent();
            if (code == kMenuEvent) {
                queued.push_back({code, open.toolkit.eventMenuId(), open.toolkit.eventPointer()});
            }
        }
        EXPECT_EQ(queued, c.queued);
    }
}

std::wstring clipboardText() {
    std::wstring text = L"<no text>";
    if (::OpenClipboard(nullptr)) {
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(::GlobalLock(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
    }
    return text;
}

// The text replaces every format the clipboard held, the empty text included.
TEST(Win32ToolkitTest, ClipboardHoldsOnlyTheUnicodeText) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    const UINT other = ::RegisterClipboardFormatW(L"Glyphgrid test format");
    for (const std::u16string& text : {std::u16string(u"\u00C1"), std::u16string()}) {
        ASSERT_TRUE(::OpenClipboard(open.window));
        ::EmptyClipboard();
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, 4);
        ASSERT_NE(::SetClipboardData(other, memory), nullptr);
        ::CloseClipboard();

        open.toolkit.setClipboardText(text);
        EXPECT_EQ(clipboardText(), std::wstring(text.begin(), text.end()));
        EXPECT_FALSE(::IsClipboardFormatAvailable(other));
    }
}

struct BoxSeen {
    bool found = false;
    bool ownerEnabled = true;
    bool otherEnabled = true;
    bool otherTopmost = true;
    HWND owner = nullptr;
    int buttons = 0;
    int icons = 0;
    std::wstring title;
    std::wstring text;
};

// Looks at the About box from another thread while the toolkit's thread is inside it, then
// presses OK.
void watchBox(HWND window, HWND other, BoxSeen& seen) {
    HWND box = nullptr;
    for (int i = 0; i < 500 && box == nullptr; ++i) {
        box = ::FindWindowW(L"#32770", L"About");
        if (box == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (box == nullptr) {
        return;
    }
    seen.found = true;
    seen.ownerEnabled = ::IsWindowEnabled(window);
    seen.otherEnabled = ::IsWindowEnabled(other);
    seen.otherTopmost = (::GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    seen.owner = ::GetWindow(box, GW_OWNER);
    wchar_t text[128];
    ::GetWindowTextW(box, text, 128);
    seen.title = text;
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32];
        ::GetClassNameW(child, name, 32);
        const auto style = ::GetWindowLongPtrW(child, GWL_STYLE);
        if (std::wstring(name) == L"Button" && ::IsWindowVisible(child)) {
            ++seen.buttons;
        } else if (std::wstring(name) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
            // Some boxes keep an empty icon control; only one holding an icon shows one.
            if (::SendMessageW(child, STM_GETICON, 0, 0) != 0) {
                ++seen.icons;
            }
        } else if (std::wstring(name) == L"Static" && ::IsWindowVisible(child)) {
            ::GetWindowTextW(child, text, 128);
            if (text[0] != L'\0') {
                seen.text = text;
            }
        }
    }
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Owned by our foreground window; the thread's other windows are disabled and lose topmost
// while it is up, and all is as before afterwards.
TEST(Win32ToolkitTest, AboutBoxIsModalOverTheThreadsWindows) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    HWND other = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0,
                                   50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ::SetForegroundWindow(open.window);
    if (::GetForegroundWindow() != open.window) {
        ::DestroyWindow(other);
        GTEST_SKIP() << "this desktop does not let the window come to the foreground";
    }

    BoxSeen seen;
    std::thread watcher(watchBox, open.window, other, std::ref(seen));
    open.toolkit.messageBox("About", kTitle);
    watcher.join();

    ASSERT_TRUE(seen.found) << "no About box appeared";
    EXPECT_EQ(seen.title, L"About");
    EXPECT_EQ(seen.text, L"Glyphgrid 1.1 by Marrowfen");
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.icons, 0);
    EXPECT_EQ(seen.owner, open.window);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_FALSE(seen.otherEnabled);
    EXPECT_FALSE(seen.otherTopmost);
    EXPECT_TRUE(::IsWindowEnabled(open.window));
    EXPECT_TRUE(::IsWindowEnabled(other));
    EXPECT_NE(::GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ::DestroyWindow(other);
}

}  // namespace
}  // namespace glyphgrid
