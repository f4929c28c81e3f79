// The Windows binding at the level of window messages: the toolkit seam's conformance suite,
// and what only this binding does (the window's frame, the pixels it shows, the capture, the
// clipboard and the About box's modality). Runs under Wine with an X server of its own.
#include <windows.h>
// After windows.h, which they need.
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/win32_toolkit.h"
#include "chart/rgb_image.h"
#include "toolkit_conformance.h"
#include "toolkit_events.h"

namespace glyphgrid {
namespace {

constexpr const char* kTitle = "Glyphgrid 1.1 by Marrowfen";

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
        ::CoInitialize(nullptr);  // for the screen reader's view of the chart
        ::SetCursorPos(0, 0);     // not over the window, which opens in the middle of the screen
        opened = toolkit.openWindow("Glyphgrid", 264, 256) && toolkit.createCanvas(0, 0, 264, 256);
        window = ::FindWindowW(L"GlyphgridWindow", nullptr);
        canvas = ::FindWindowExW(window, nullptr, L"GlyphgridCanvas", nullptr);
    }
    ~Open() {
        toolkit.release();
        ::CoUninitialize();
    }

    // The pointer outside, no capture, nothing queued.
    void reset() {
        ::SendMessageW(canvas, WM_MOUSELEAVE, 0, 0);
        ::ReleaseCapture();
        testing::drain(toolkit);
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

TEST(Win32ToolkitTest, WindowHasItsFrameStyleAndTheCanvasCoversIt) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    ASSERT_NE(open.canvas, nullptr);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(open.window, GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(::GetMenu(open.window), nullptr);

    RECT canvas;
    ::GetWindowRect(open.canvas, &canvas);
    POINT origin{0, 0};
    ::ClientToScreen(open.window, &origin);
    EXPECT_EQ(canvas.left, origin.x);
    EXPECT_EQ(canvas.top, origin.y);
    EXPECT_EQ(canvas.right - canvas.left, 264);
    EXPECT_EQ(canvas.bottom - canvas.top, 256);
    EXPECT_EQ(::GetWindowLongPtrW(open.canvas, GWL_STYLE) & (WS_TABSTOP | WS_BORDER), 0);
}

// The image reaches the screen in its own colours and rows, top row first.
TEST(Win32ToolkitTest, EndPassShowsTheImageAsItIs) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    Canvas& canvas = open.toolkit.canvas();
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
}

// The width of a window's icon of that kind, or 0 if it has none.
int iconWidth(HWND window, WPARAM which) {
    const auto icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, which, 0));
    ICONINFO info{};
    if (icon == nullptr || !::GetIconInfo(icon, &info)) {
        return 0;
    }
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// A move to a monitor of another dpi gives the chart that dpi's nearest whole scale, centred
// where the system suggests: the client area, the pixels and the pointer's mapping all follow,
// and the caption's icon is one of that monitor's size.
TEST(Win32ToolkitTest, DpiChangeRescalesTheChart) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    RECT before;
    ::GetWindowRect(open.window, &before);
    const struct {
        int dpi;
        int scale;
        int smallIcon;
    } cases[] = {{144, 2, 24}, {120, 1, 20}, {192, 2, 32}, {168, 2, 28}, {96, 1, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        RECT suggested{100, 60, 700, 560};
        ::SendMessageW(open.window, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                       reinterpret_cast<LPARAM>(&suggested));
        RECT client;
        ::GetClientRect(open.window, &client);
        EXPECT_EQ(client.right, 264 * c.scale);
        EXPECT_EQ(client.bottom, 256 * c.scale);
        ::GetClientRect(open.canvas, &client);
        EXPECT_EQ(client.right, 264 * c.scale);
        EXPECT_EQ(client.bottom, 256 * c.scale);
        RECT outer;
        ::GetWindowRect(open.window, &outer);
        EXPECT_EQ(outer.left, (100 + 700 - (outer.right - outer.left)) / 2);
        EXPECT_EQ(outer.top, (60 + 560 - (outer.bottom - outer.top)) / 2);
        EXPECT_EQ(iconWidth(open.window, ICON_SMALL), c.smallIcon);

        // Chart pixel (47, 79) red: a block of scale x scale device pixels, and no more.
        Canvas& canvas = open.toolkit.canvas();
        {
            DrawingPass pass(*canvas.beginPass());
            pass.rect(0, 0, 264, 256, kWhite);
            pass.rect(47, 79, 1, 1, kRed);
            canvas.endPass();
        }
        const int s = c.scale;
        HDC dc = ::GetDC(open.canvas);
        EXPECT_EQ(::GetPixel(dc, 47 * s, 79 * s), RGB(255, 0, 0));
        EXPECT_EQ(::GetPixel(dc, 48 * s - 1, 80 * s - 1), RGB(255, 0, 0));
        EXPECT_EQ(::GetPixel(dc, 48 * s, 80 * s - 1), RGB(255, 255, 255));
        EXPECT_EQ(::GetPixel(dc, 48 * s - 1, 80 * s), RGB(255, 255, 255));
        EXPECT_EQ(::GetPixel(dc, 47 * s - 1, 79 * s), RGB(255, 255, 255));
        ::ReleaseDC(open.canvas, dc);

        // The last device pixel of chart pixel (47, 79), then the first of (48, 80).
        open.reset();
        ::SendMessageW(open.canvas, WM_MOUSEMOVE, 0, at(48 * s - 1, 80 * s - 1));
        ::SendMessageW(open.canvas, WM_MOUSEMOVE, 0, at(48 * s, 80 * s));
        EXPECT_EQ(testing::drain(open.toolkit),
                  (std::vector<ToolkitEvent>{PointerEntered{{47, 79}}, PointerMoved{{48, 80}}}));
        open.reset();
    }
    // Back at the screen's own dpi, where it was.
    ::SendMessageW(open.window, WM_DPICHANGED, MAKEWPARAM(96, 96),
                   reinterpret_cast<LPARAM>(&before));
    RECT after;
    ::GetWindowRect(open.window, &after);
    EXPECT_TRUE(::EqualRect(&before, &after));
}

TEST(Win32ToolkitTest, CaptureLostBeforeTheReleaseIsNoClick) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    ::SendMessageW(open.canvas, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 6));
    EXPECT_EQ(::GetCapture(), open.canvas);
    ::ReleaseCapture();
    ::SendMessageW(open.canvas, WM_LBUTTONUP, 0, at(5, 6));
    EXPECT_EQ(open.toolkit.queuedEvents(), 0u);
}

// The session's end saves within WM_ENDSESSION, before the system may end the process, for a
// logoff and for the Restart Manager alike, and then asks the loop to close; a query, or an end
// that was called off, does nothing.
TEST(Win32ToolkitTest, SessionEndSavesBeforeAnsweringThenAsksToClose) {
    Open& open = shared();
    ASSERT_TRUE(open.opened) << open.toolkit.openFailure();
    int saves = 0;
    open.toolkit.setSessionEndHandler([&] {
        ++saves;
        return true;
    });
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int saves;
    } cases[] = {
        {WM_QUERYENDSESSION, 0, 0, 0},
        {WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, 0},
        {WM_ENDSESSION, FALSE, 0, 0},
        {WM_ENDSESSION, TRUE, 0, 1},
        {WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, 1},
        {WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.message << " " << c.wParam << " " << c.lParam);
        saves = 0;
        const LRESULT answer = ::SendMessageW(open.window, c.message, c.wParam, c.lParam);
        EXPECT_EQ(saves, c.saves);
        if (c.message == WM_QUERYENDSESSION) {
            EXPECT_EQ(answer, TRUE) << "the session may end";
        }
        ASSERT_EQ(open.toolkit.queuedEvents(), static_cast<std::size_t>(c.saves));
        if (c.saves > 0) {
            EXPECT_EQ(open.toolkit.waitEvent(), ToolkitEvent{CloseRequested{}});
        }
    }
    saves = 0;
    open.toolkit.setSessionEndHandler(nullptr);
    ::SendMessageW(open.window, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(saves, 0);
}

struct BoxLook {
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
void watchBox(HWND window, HWND other, BoxLook& seen) {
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

    BoxLook seen;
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

std::string utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

// Looks at the popup menu from another thread while the toolkit's thread tracks it, then
// chooses the item at that position with that button, or dismisses the menu without one.
void watchMenu(Win32Toolkit& toolkit, testing::MenuSeen& seen, std::optional<int> position,
               testing::Button button) {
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
    seen.open = true;
    seen.queuedWhileOpen = toolkit.queuedEvents();
    RECT rect;
    ::GetWindowRect(menu, &rect);
    seen.corner = {rect.left, rect.top};
    const auto items = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    for (int i = 0; i < ::GetMenuItemCount(items); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        ::GetMenuItemInfoW(items, static_cast<UINT>(i), TRUE, &info);
        seen.checked.push_back((info.fState & MFS_CHECKED) != 0);
    }
    RECT item{};
    if (!position || !::GetMenuItemRect(nullptr, items, static_cast<UINT>(*position), &item)) {
        ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    // Clicked as a user would, so that the button counts.
    ::SetCursorPos((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    const bool left = button == testing::Button::Left;
    INPUT click[2]{};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
    click[1].mi.dwFlags = left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    ::SendInput(2, click, sizeof(INPUT));
}

// The conformance suite's part of the system: the messages the system sends the canvas and the
// window, sent the same way.
class Win32Driver final : public testing::BindingDriver {
  public:
    bool open() override {
        open_ = &shared();
        held_ = 0;
        ::SetWindowTextW(open_->window, L"Glyphgrid");
        return open_->opened;
    }
    void close() override { open_->reset(); }
    QueuedToolkit& toolkit() override { return open_->toolkit; }

    void move(PointerPos p) override { send(WM_MOUSEMOVE, held_, p); }
    void leave() override { ::SendMessageW(open_->canvas, WM_MOUSELEAVE, 0, 0); }
    void press(testing::Button button, PointerPos p) override {
        held_ |= flag(button);
        send(button == testing::Button::Left    ? WM_LBUTTONDOWN
             : button == testing::Button::Right ? WM_RBUTTONDOWN
                                                : WM_MBUTTONDOWN,
             held_, p);
    }
    void release(testing::Button button, PointerPos p) override {
        held_ &= ~flag(button);
        send(button == testing::Button::Left    ? WM_LBUTTONUP
             : button == testing::Button::Right ? WM_RBUTTONUP
                                                : WM_MBUTTONUP,
             held_, p);
    }
    // The canvas class asks for no double clicks: the system sends two plain ones.
    void doubleClick(PointerPos p) override {
        for (int i = 0; i < 2; ++i) {
            press(testing::Button::Left, p);
            release(testing::Button::Left, p);
        }
    }

    // The key messages the system sends the window with the keyboard focus, the canvas, with
    // the modifiers down in the thread's key state; Alt and F10 make them system keys.
    void key(KeyPress press) override {
        static const std::pair<Key, WPARAM> keys[] = {
            {Key::Left, VK_LEFT},    {Key::Right, VK_RIGHT},
            {Key::Up, VK_UP},        {Key::Down, VK_DOWN},
            {Key::Home, VK_HOME},    {Key::End, VK_END},
            {Key::PageUp, VK_PRIOR}, {Key::PageDown, VK_NEXT},
            {Key::Enter, VK_RETURN}, {Key::Space, VK_SPACE},
            {Key::C, 'C'},           {Key::F10, VK_F10},
            {Key::Menu, VK_APPS},    {Key::Other, VK_ESCAPE},
        };
        BYTE before[256];
        ::GetKeyboardState(before);
        BYTE held[256];
        std::copy(std::begin(before), std::end(before), std::begin(held));
        held[VK_CONTROL] = press.ctrl ? 0x80 : 0;
        held[VK_SHIFT] = press.shift ? 0x80 : 0;
        held[VK_MENU] = press.alt ? 0x80 : 0;
        ::SetKeyboardState(held);
        const bool system = press.alt || press.key == Key::F10;
        for (const auto& [key, virtualKey] : keys) {
            if (key == press.key) {
                const LPARAM context = press.alt ? LPARAM{1} << 29 : 0;
                ::SendMessageW(open_->canvas, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey,
                               context | 1);
                ::SendMessageW(open_->canvas, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey,
                               context | 1 | (LPARAM{3} << 30));
            }
        }
        ::SetKeyboardState(before);
    }

    // The close box and the window menu's Close, Alt+F4 among them.
    int askToClose() override {
        ::SendMessageW(open_->window, WM_CLOSE, 0, 0);
        ::SendMessageW(open_->window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 2;
    }
    void postSystemMessage() override { ::PostMessageW(open_->window, WM_APP, 0, 0); }
    bool windowShown() override { return ::IsWindowVisible(open_->window) != FALSE; }

    ScreenRect screen() override {
        return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    ScreenRect outerFrame() override {
        RECT r;
        ::GetWindowRect(open_->window, &r);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    ScreenRect clientArea() override {
        RECT r;
        ::GetClientRect(open_->window, &r);
        return {0, 0, r.right / scale(), r.bottom / scale()};
    }
    std::string title() override {
        wchar_t text[64];
        ::GetWindowTextW(open_->window, text, 64);
        return utf8(text);
    }

    void putCursor(ScreenPoint at) override { ::SetCursorPos(at.x, at.y); }
    ScreenPoint screenPointOf(PointerPos at) override {
        POINT p{at.x * scale(), at.y * scale()};
        ::ClientToScreen(open_->canvas, &p);
        return {p.x, p.y};
    }

    testing::MenuSeen whileMenuOpen(const std::function<void()>& open, std::optional<int> choose,
                                    testing::Button button) override {
        testing::MenuSeen seen;
        // The shell's items: the page identifiers are their positions.
        std::thread watcher(watchMenu, std::ref(open_->toolkit), std::ref(seen), choose, button);
        open();
        watcher.join();
        return seen;
    }

    testing::BoxSeen whileBoxOpen(const std::function<void()>& show) override {
        BoxLook look;
        std::thread watcher(watchBox, open_->window, nullptr, std::ref(look));
        show();
        watcher.join();
        return {look.found,   utf8(look.title), utf8(look.text),
                look.buttons, look.icons,       !look.ownerEnabled};
    }

    void fillClipboard() override {
        if (!::OpenClipboard(open_->window)) {
            return;
        }
        ::EmptyClipboard();
        ::SetClipboardData(otherFormat(), ::GlobalAlloc(GMEM_MOVEABLE, 4));
        if (HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(L"x"))) {
            std::memcpy(::GlobalLock(text), L"x", sizeof(L"x"));
            ::GlobalUnlock(text);
            ::SetClipboardData(CF_UNICODETEXT, text);
        }
        ::CloseClipboard();
    }
    testing::ClipboardSeen clipboard() override {
        testing::ClipboardSeen seen;
        if (!::OpenClipboard(nullptr)) {
            return seen;
        }
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            seen.text = reinterpret_cast<const char16_t*>(::GlobalLock(data));
            ::GlobalUnlock(data);
        }
        seen.otherFormat = ::IsClipboardFormatAvailable(otherFormat()) != FALSE;
        ::CloseClipboard();
        return seen;
    }

    // Copied from the window's DC as the screen shows it, one device pixel per chart pixel.
    std::vector<Rgb> shownCanvas() override {
        const int s = scale();
        const int width = kChartWidth * s;
        const int height = kChartHeight * s;
        std::vector<Rgb> pixels;
        HDC screen = ::GetDC(open_->canvas);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
        if (::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bgrx.data(), &info,
                        DIB_RGB_COLORS) == height) {
            for (int y = 0; y < kChartHeight; ++y) {
                for (int x = 0; x < kChartWidth; ++x) {
                    const std::uint8_t* p =
                        bgrx.data() + (static_cast<std::size_t>(y * s) * width + x * s) * 4;
                    pixels.push_back(static_cast<Rgb>(p[2] | p[1] << 8 | p[0] << 16));
                }
            }
        }
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(open_->canvas, screen);
        return pixels;
    }

    // Through MSAA, as a screen reader asks the canvas.
    testing::ReaderSees readerSees() override {
        testing::ReaderSees seen;
        IAccessible* chart = nullptr;
        if (::AccessibleObjectFromWindow(open_->canvas, static_cast<DWORD>(OBJID_CLIENT),
                                         __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&chart)) != S_OK ||
            chart == nullptr) {
            return seen;
        }
        seen.chartName = nameOf(*chart, CHILDID_SELF);
        VARIANT selected;
        ::VariantInit(&selected);
        if (chart->get_accSelection(&selected) == S_OK && selected.vt == VT_I4) {
            seen.selectedCell = selected.lVal - 1;
            seen.selectedName = nameOf(*chart, selected.lVal);
        }
        ::VariantClear(&selected);
        chart->Release();
        return seen;
    }

    // A logoff: the system says the session ends, and may end the process once it is answered.
    void endSession() override { ::SendMessageW(open_->window, WM_ENDSESSION, TRUE, 0); }

  private:
    // The chart's pixels are this many device pixels wide on this screen.
    int scale() const {
        RECT r;
        ::GetClientRect(open_->canvas, &r);
        return std::max<int>(1, r.right / kChartWidth);
    }
    void send(UINT message, WPARAM buttons, PointerPos p) {
        ::SendMessageW(open_->canvas, message, buttons, at(p.x * scale(), p.y * scale()));
    }
    static UINT otherFormat() { return ::RegisterClipboardFormatW(L"Glyphgrid test format"); }
    static std::string nameOf(IAccessible& object, LONG id) {
        VARIANT child;
        ::VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = id;
        BSTR name = nullptr;
        std::string text;
        if (object.get_accName(child, &name) == S_OK && name != nullptr) {
            text = utf8(name);
        }
        ::SysFreeString(name);
        return text;
    }
    static WPARAM flag(testing::Button button) {
        return button == testing::Button::Left    ? MK_LBUTTON
               : button == testing::Button::Right ? MK_RBUTTON
                                                  : MK_MBUTTON;
    }

    Open* open_ = nullptr;
    WPARAM held_ = 0;
};

}  // namespace

testing::BindingDriver& testing::bindingDriver() {
    static Win32Driver driver;
    return driver;
}

}  // namespace glyphgrid
