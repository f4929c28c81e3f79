#include "app/win32/win32_toolkit.h"

#include <cstring>
#include <utility>

#include "app/screen_placement.h"
#include "app/win32/announce.h"
#include "app/win32/canvas_window.h"
#include "app/win32/dpi.h"
#include "app/win32/modal_box.h"
#include "app/win32/resources.h"
#include "app/win32/win32_text.h"
#include "app/win32/window_object.h"

namespace glyphgrid {

namespace {

constexpr wchar_t kWindowClass[] = L"GlyphgridWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;

// Menu command 0 means "dismissed" to TrackPopupMenu, so item n is command n + 1.
UINT commandOf(int id) {
    return static_cast<UINT>(id) + 1;
}

}  // namespace

std::uint16_t AsyncEscapeKey::pollEscape() {
    return static_cast<std::uint16_t>(::GetAsyncKeyState(VK_ESCAPE));
}

Win32Toolkit::Win32Toolkit() = default;

Win32Toolkit::~Win32Toolkit() {
    release();
}

bool Win32Toolkit::fail(std::string cause) {
    openFailure_ = std::move(cause);
    return false;
}

bool Win32Toolkit::openWindow(std::string_view title, int clientWidth, int clientHeight) {
    openFailure_.clear();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const int bigSize = ::GetSystemMetrics(SM_CXICON);
    const int smallSize = ::GetSystemMetrics(SM_CXSMICON);
    if (bigIcon_ == nullptr) {
        bigIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                   IMAGE_ICON, bigSize, bigSize, 0));
        smallIcon_ = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource),
                                                     IMAGE_ICON, smallSize, smallSize, 0));
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = bigIcon_;
    windowClass.hIconSm = smallIcon_;
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    WNDCLASSEXW canvasClass = windowClass;
    canvasClass.lpfnWndProc = CanvasWindow::proc;
    canvasClass.hIcon = nullptr;
    canvasClass.hIconSm = nullptr;
    canvasClass.hbrBackground = nullptr;  // the canvas paints every pixel itself
    canvasClass.lpszClassName = kCanvasClass;
    for (const WNDCLASSEXW* c : {&windowClass, &canvasClass}) {
        if (!::RegisterClassExW(c) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return fail("cannot register the window class (" + lastErrorText() + ")");
        }
    }

    // Made without a size at the primary screen's corner, so that it has that screen's dpi,
    // then sized for it and centred.
    ::SetLastError(ERROR_SUCCESS);
    window_ = ::CreateWindowExW(kWindowExStyle, kWindowClass, wide(title).c_str(), kWindowStyle, 0,
                                0, 0, 0, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        // With no display to draw on (Wine without an X server) the system names no cause, or
        // that its display driver would not start: neither tells a user what is wrong.
        const DWORD error = ::GetLastError();
        if (error == ERROR_SUCCESS || error == ERROR_DLL_INIT_FAILED) {
            return fail("no display could be reached");
        }
        return fail("cannot create the window (" + lastErrorText() + ")");
    }
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    if (!place(windowDpi(window_), nullptr)) {
        const std::string cause = lastErrorText();
        ::DestroyWindow(window_);
        window_ = nullptr;
        return fail("cannot size the window frame (" + cause + ")");
    }
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetForegroundWindow(window_);
    ::UpdateWindow(window_);
    return true;
}

bool Win32Toolkit::place(int dpi, const RECT* around) {
    const int scale = chartScale(dpi);
    const int width = clientWidth_ * scale;
    const int height = clientHeight_ * scale;
    RECT frame{0, 0, width, height};
    if (!adjustWindowRectForDpi(frame, kWindowStyle, kWindowExStyle, dpi)) {
        return false;
    }
    scale_ = scale;
    if (canvas_ != nullptr) {
        canvas_->rescale(scale);
    }
    if (around != nullptr) {
        loadIcons(dpi);
    }
    const auto moveTo = [&](int outerWidth, int outerHeight) {
        ScreenPoint origin;
        if (around != nullptr) {
            // Where the system would put the window, so that it stays on the monitor it went to.
            origin = {(around->left + around->right - outerWidth) / 2,
                      (around->top + around->bottom - outerHeight) / 2};
        } else {
            // On the whole primary screen, not its work area.
            origin = centredOrigin(
                {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                outerWidth, outerHeight);
        }
        ::SetWindowPos(window_, nullptr, origin.x, origin.y, outerWidth, outerHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    };
    moveTo(frame.right - frame.left, frame.bottom - frame.top);
    // A frame drawn at another dpi than the one measured (a system that cannot measure at
    // dpi): its difference is made up once, so that the client area is exact.
    RECT client;
    if (::GetClientRect(window_, &client) && (client.right != width || client.bottom != height)) {
        moveTo(frame.right - frame.left + width - client.right,
               frame.bottom - frame.top + height - client.bottom);
    }
    return true;
}

void Win32Toolkit::loadIcons(int dpi) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const struct {
        WPARAM which;
        int metric;
        HICON* icon;
    } icons[] = {{ICON_BIG, SM_CXICON, &dpiBigIcon_}, {ICON_SMALL, SM_CXSMICON, &dpiSmallIcon_}};
    for (const auto& [which, metric, icon] : icons) {
        const int size = systemMetricForDpi(metric, dpi);
        const auto loaded = static_cast<HICON>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size, size, 0));
        if (loaded != nullptr) {
            ::SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(loaded));
            if (*icon != nullptr) {
                ::DestroyIcon(*icon);
            }
            *icon = loaded;
        }
    }
}

bool Win32Toolkit::createCanvas(int x, int y, int width, int height) {
    if (window_ == nullptr) {
        return false;
    }
    auto created = std::make_unique<CanvasWindow>(*this, width, height, scale_);
    if (!created->create(window_, x, y)) {
        return false;
    }
    canvas_ = std::move(created);
    if (::GetFocus() == window_) {
        ::SetFocus(canvas_->canvasWindow());
    }
    return true;
}

Canvas& Win32Toolkit::canvas() {
    if (canvas_ == nullptr) {
        return noCanvas();
    }
    return *canvas_;
}

bool Win32Toolkit::createMenu() {
    if (window_ == nullptr) {
        return false;
    }
    menu_ = ::CreatePopupMenu();
    return menu_ != nullptr;
}

void Win32Toolkit::appendMenuItem(std::int32_t id, std::string_view label) {
    if (menu_ != nullptr) {
        ::AppendMenuW(menu_, MF_STRING, commandOf(id), wide(label).c_str());
    }
}

void Win32Toolkit::appendMenuSeparator() {
    if (menu_ != nullptr) {
        ::AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    }
}

void Win32Toolkit::setMenuCheck(std::int32_t id, bool checked) {
    if (menu_ != nullptr) {
        // An identifier that no item has makes this fail, which is what we want.
        ::CheckMenuItem(menu_, commandOf(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void Win32Toolkit::showMenu() {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const ScreenPoint corner = menuOrigin({cursor.x, cursor.y});
    trackMenu({corner.x, corner.y});
}

void Win32Toolkit::showMenuAt(PointerPos at) {
    if (canvas_ != nullptr) {
        trackMenu(canvas_->screenPoint(at));
    }
}

void Win32Toolkit::trackMenu(POINT at) {
    if (menu_ == nullptr) {
        return;
    }
    ::SetForegroundWindow(window_);
    const UINT command = static_cast<UINT>(
        ::TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         at.x, at.y, 0, window_, nullptr));
    if (command != 0) {
        queue(MenuItemChosen{static_cast<std::int32_t>(command - 1)});
    }
}

void Win32Toolkit::setOutlinedCell(CodePage page, std::uint8_t cell) {
    if (canvas_ != nullptr) {
        canvas_->setOutlinedCell(page, cell);
    }
}

void Win32Toolkit::reportFailure(std::string_view line) {
    ::MessageBoxW(window_, wide(line).c_str(), L"Glyphgrid", MB_OK | MB_ICONERROR);
}

void Win32Toolkit::messageBox(std::string_view title, std::string_view text) {
    showModalBox(wide(title), wide(text));
}

void Win32Toolkit::announce(std::string_view text) {
    if (canvas_ != nullptr) {
        announceToReaders(canvas_->canvasWindow(), wide(text));
    }
}

void Win32Toolkit::setClipboardText(std::u16string_view text) {
    if (!::OpenClipboard(window_)) {
        return;
    }
    ::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = ::GlobalLock(memory)) {
            std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
            static_cast<char16_t*>(target)[text.size()] = u'\0';
            ::GlobalUnlock(memory);
            // On success the clipboard owns the memory.
            if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
                ::GlobalFree(memory);
            }
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void Win32Toolkit::release() {
    if (menu_ != nullptr) {
        ::DestroyMenu(menu_);
        menu_ = nullptr;
    }
    if (window_ != nullptr) {
        if (canvas_ != nullptr) {
            canvas_->forget();  // destroyed with its parent
        }
        ::DestroyWindow(window_);
        window_ = nullptr;
    }
    canvas_.reset();
    // The classes carry the icons, which go now; a later window registers them anew.
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    ::UnregisterClassW(kWindowClass, instance);
    ::UnregisterClassW(kCanvasClass, instance);
    for (HICON* icon : {&bigIcon_, &smallIcon_, &dpiBigIcon_, &dpiSmallIcon_}) {
        if (*icon != nullptr) {
            ::DestroyIcon(*icon);
            *icon = nullptr;
        }
    }
    clearEvents();
}

void Win32Toolkit::handleSystemMessage() {
    MSG message{};
    // 0 is WM_QUIT and -1 an error: handled as any other message, by returning.
    if (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

LRESULT CALLBACK Win32Toolkit::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Toolkit* toolkit = objectOf<Win32Toolkit>(hwnd, message, lParam);
    if (toolkit != nullptr && message == WM_CLOSE) {
        toolkit->requestClose();
        return 0;
    }
    if (toolkit != nullptr && message == WM_ENDSESSION) {
        // The session ends (a logoff, a shutdown, or the Restart Manager closing the program):
        // the process may be ended as soon as this returns, and no WM_CLOSE comes. The loop
        // is asked to close too, for the Restart Manager waits for the program to go.
        if (wParam != FALSE) {
            if (!toolkit->endSession()) {
                // The save failed and its line is on stderr; the system would end the process
                // with a status of its own, which must not read as success.
                ::ExitProcess(1);
            }
            toolkit->requestClose();
        }
        return 0;
    }
    if (toolkit != nullptr && message == WM_SETFOCUS && toolkit->canvas_ != nullptr) {
        // The chart takes the window's keys, though a click or Tab never gives it the focus.
        ::SetFocus(toolkit->canvas_->canvasWindow());
        return 0;
    }
    if (toolkit != nullptr && message == WM_DPICHANGED && hwnd == toolkit->window_) {
        // Moved to a monitor of another dpi, or the dpi changed: the chart takes its scale.
        toolkit->place(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace glyphgrid
