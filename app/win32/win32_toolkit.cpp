#include "app/win32/win32_toolkit.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/canvas_input.h"
#include "app/chart_keys.h"
#include "app/screen_placement.h"
#include "app/win32/chart_accessible.h"
#include "app/win32/dpi.h"
#include "app/win32/resources.h"
#include "chart/damage.h"
#include "prefs/system_error.h"

namespace glyphgrid {

namespace {

constexpr wchar_t kWindowClass[] = L"GlyphgridWindow";
constexpr wchar_t kCanvasClass[] = L"GlyphgridCanvas";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}

std::string lastErrorText() {
    const auto code = static_cast<int>(::GetLastError());
    const std::string text = systemError(code).message();
    const std::string number = "error " + std::to_string(code);
    return text == number ? number : number + ": " + text;
}

// Menu command 0 means "dismissed" to TrackPopupMenu, so item n is command n + 1.
UINT commandOf(int id) {
    return static_cast<UINT>(id) + 1;
}

// Floor division, so that captured positions left of or above the canvas stay negative.
std::int32_t unscale(int value, int scale) {
    return value >= 0 ? value / scale : -((-value + scale - 1) / scale);
}

Key keyOf(WPARAM virtualKey) {
    switch (virtualKey) {
        case VK_LEFT:
            return Key::Left;
        case VK_RIGHT:
            return Key::Right;
        case VK_UP:
            return Key::Up;
        case VK_DOWN:
            return Key::Down;
        case VK_HOME:
            return Key::Home;
        case VK_END:
            return Key::End;
        case VK_PRIOR:
            return Key::PageUp;
        case VK_NEXT:
            return Key::PageDown;
        case VK_RETURN:
            return Key::Enter;
        case VK_SPACE:
            return Key::Space;
        case 'C':
            return Key::C;
        case VK_F10:
            return Key::F10;
        case VK_APPS:
            return Key::Menu;
        default:
            return Key::Other;
    }
}

bool held(int virtualKey) {
    return ::GetKeyState(virtualKey) < 0;
}

template <typename T>
T* objectOf(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        return object;
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace

std::uint16_t AsyncEscapeKey::pollEscape() {
    return static_cast<std::uint16_t>(::GetAsyncKeyState(VK_ESCAPE));
}

// The chart's image and the child window that shows it, scaled by a whole factor.
class Win32Toolkit::CanvasWindow final : public Canvas, public AccessibleCanvas {
  public:
    CanvasWindow(Win32Toolkit& toolkit, int id, int width, int height, int scale)
        : toolkit_(toolkit),
          scale_(scale),
          image_(width, height),
          // White, as the image is when created.
          bgr_(static_cast<std::size_t>(rowBytes(width)) * static_cast<std::size_t>(height), 0xFF),
          input_(id, width, height) {
        // A negative height keeps the rows top first, as the image holds them.
        info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info_.bmiHeader.biWidth = image_.width();
        info_.bmiHeader.biHeight = -image_.height();
        info_.bmiHeader.biPlanes = 1;
        info_.bmiHeader.biBitCount = 24;
        info_.bmiHeader.biCompression = BI_RGB;
    }
    ~CanvasWindow() override {
        if (hwnd_ != nullptr) {
            ::DestroyWindow(hwnd_);
        }
        dropAccessible();
    }
    CanvasWindow(const CanvasWindow&) = delete;
    CanvasWindow& operator=(const CanvasWindow&) = delete;

    bool create(HWND parent, int x, int y) {
        x_ = x;
        y_ = y;
        hwnd_ = ::CreateWindowExW(0, kCanvasClass, L"", WS_CHILD | WS_VISIBLE, x * scale_,
                                  y * scale_, image_.width() * scale_, image_.height() * scale_,
                                  parent, nullptr, ::GetModuleHandleW(nullptr), this);
        return hwnd_ != nullptr;
    }
    // From now on the image is shown, and pointer positions mapped back, at this scale; all of
    // it is shown anew at the next paint.
    void rescale(int scale) {
        scale_ = scale;
        ::SetWindowPos(hwnd_, nullptr, x_ * scale, y_ * scale, image_.width() * scale,
                       image_.height() * scale, SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
    void forget() { hwnd_ = nullptr; }

    // A point of the image in screen pixels.
    POINT screenPoint(PointerPos at) const {
        POINT point{at.x * scale_, at.y * scale_};
        ::ClientToScreen(hwnd_, &point);
        return point;
    }

    // Screen readers hear of a new page (the table's name) and of each new outlined cell.
    void setOutlinedCell(CodePage page, std::uint8_t cell) {
        const bool newPage = page != page_;
        const bool newCell = newPage || cell != cell_;
        page_ = page;
        cell_ = cell;
        if (newPage) {
            ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
        }
        if (newCell) {
            if (::GetFocus() == hwnd_) {
                ::NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, childOf(cell));
            }
            ::NotifyWinEvent(EVENT_OBJECT_SELECTION, hwnd_, OBJID_CLIENT, childOf(cell));
        }
    }

    HWND canvasWindow() const override { return hwnd_; }
    CodePage page() const override { return page_; }
    std::uint8_t outlinedCell() const override { return cell_; }
    RECT cellOnScreen(std::uint8_t cell) const override {
        const POINT corner = screenPoint({kCellSize * (cell % 16), kCellSize * (cell / 16)});
        return {corner.x, corner.y, corner.x + kCellSize * scale_, corner.y + kCellSize * scale_};
    }
    std::optional<std::uint8_t> cellAtScreen(POINT point) const override {
        ::ScreenToClient(hwnd_, &point);
        return ChartRenderer::cellAt(unscale(point.x, scale_), unscale(point.y, scale_));
    }
    // A click on the cell, as the user would make it.
    void activate(std::uint8_t cell) override { toolkit_.queue(input_.clickAt(cellCentre(cell))); }

    RgbImage* beginPass() override { return &image_; }
    // Shown now through a DC of our own, not at the next WM_PAINT: only the rectangles the
    // pass changed, and nothing when it changed nothing.
    void endPass() override {
        const std::vector<Damage::Rect> changed = damage_.takeChangedRects(image_);
        for (const Damage::Rect& rect : changed) {
            convert(rect);
        }
        // Parts not painted yet, as all of a new window, show no image at all: then the whole
        // image goes, and the WM_PAINT that would have shown it is not needed.
        const bool unpainted = ::GetUpdateRect(hwnd_, nullptr, FALSE) != 0;
        if (changed.empty() && !unpainted) {
            return;
        }
        if (HDC dc = ::GetDC(hwnd_)) {
            if (unpainted) {
                show(dc, {0, 0, image_.width(), image_.height()});
                ::ValidateRect(hwnd_, nullptr);
            } else {
                for (const Damage::Rect& rect : changed) {
                    show(dc, rect);
                }
            }
            ::ReleaseDC(hwnd_, dc);
        }
    }
    // The system passes every title on, the same one too, which a move inside a cell sets.
    void setTitle(std::string_view title) override {
        const HWND window = ::GetParent(hwnd_);
        const std::wstring text = wide(title);
        std::wstring shown(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
        shown.resize(static_cast<std::size_t>(
            ::GetWindowTextW(window, shown.data(), static_cast<int>(shown.size()))));
        if (shown != text) {
            ::SetWindowTextW(window, text.c_str());
            // The system does not say so itself, and a screen reader reads the title.
            ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_WINDOW, CHILDID_SELF);
        }
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        CanvasWindow* canvas = objectOf<CanvasWindow>(hwnd, message, lParam);
        if (canvas == nullptr) {
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        return canvas->handle(hwnd, message, wParam, lParam);
    }

  private:
    static int rowBytes(int width) { return (width * 3 + 3) & ~3; }

    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                if (HDC dc = ::BeginPaint(hwnd, &paint)) {
                    show(dc, {0, 0, image_.width(), image_.height()});
                    ::EndPaint(hwnd, &paint);
                }
                return 0;
            }
            case WM_MOUSEMOVE:
                move(hwnd, lParam);
                return 0;
            case WM_MOUSELEAVE:
                input_.leave();
                return 0;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                press(hwnd, message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, wParam);
                return 0;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                // Handled here, so no WM_CONTEXTMENU follows a right click.
                release(hwnd, message == WM_LBUTTONUP ? MK_LBUTTON : MK_RBUTTON, lParam);
                return 0;
            case WM_CAPTURECHANGED:
                input_.loseCapture();
                return 0;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (const Key key = keyOf(wParam); key != Key::Other) {
                    const bool shift = held(VK_SHIFT);
                    toolkit_.queue(input_.key({key, held(VK_CONTROL), shift, held(VK_MENU)}));
                    // Shift+F10 is the chart's menu: the system must not open its own as well.
                    if (message == WM_KEYDOWN || (key == Key::F10 && shift)) {
                        return 0;
                    }
                }
                break;
            case WM_CONTEXTMENU:
                return 0;  // the keys that ask for it arrive as key presses
            case WM_GETOBJECT:
                if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
                    if (accessible_ == nullptr) {
                        accessible_ = new ChartAccessible(*this);
                    }
                    return accessible_->answer(wParam);
                }
                break;
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                dropAccessible();
                break;
            default:
                break;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    // Clients that still hold the object find it disconnected.
    void dropAccessible() {
        if (accessible_ != nullptr) {
            accessible_->disconnect();
            accessible_->Release();
            accessible_ = nullptr;
        }
    }

    void move(HWND hwnd, LPARAM lParam) {
        // The system also sends this message when nothing moved (a window shown, a button
        // pressed); only a new position is a move.
        if (input_.entered() && lParam == lastMove_) {
            return;
        }
        lastMove_ = lParam;
        const ToolkitEvent event = input_.move(pixelAt(lParam));
        if (event.type == kPointerEnter) {
            TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
            ::TrackMouseEvent(&leave);
        }
        toolkit_.queue(event);
    }

    // The system grabs nothing by itself: the canvas takes the capture when the rules do.
    void press(HWND hwnd, WPARAM button, WPARAM held) {
        constexpr WPARAM kButtons =
            MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
        if (input_.press(buttonOf(button), (held & kButtons) == button)) {
            ::SetCapture(hwnd);
        }
    }

    void release(HWND hwnd, WPARAM button, LPARAM lParam) {
        if (::GetCapture() != hwnd) {
            input_.loseCapture();
        }
        const auto click = input_.release(buttonOf(button), pixelAt(lParam));
        if (::GetCapture() == hwnd) {
            ::ReleaseCapture();
        }
        if (click) {
            toolkit_.queue(*click);
        }
    }

    static CanvasInput::Button buttonOf(WPARAM button) {
        return button == MK_LBUTTON ? CanvasInput::Button::Left : CanvasInput::Button::Right;
    }

    PointerPos pixelAt(LPARAM lParam) const {
        return {unscale(GET_X_LPARAM(lParam), scale_), unscale(GET_Y_LPARAM(lParam), scale_)};
    }

    // GDI wants blue, green, red and rows padded to four bytes: bgr_ holds what the screen
    // shows in that form, brought up to the image where a pass changed it.
    void convert(const Damage::Rect& rect) {
        const auto source = image_.bytes();
        const int stride = rowBytes(image_.width());
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const std::uint8_t* from = source.data() + y * image_.bytesPerLine();
            std::uint8_t* to = bgr_.data() + y * stride;
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
    }

    // Puts rect of bgr_ on screen.
    void show(HDC dc, const Damage::Rect& rect) {
        const int height = image_.height();
        if (scale_ == 1) {
            // For a top-down DIB the scan lines count from the top, the source y from the
            // bottom of the lines given: all lines, and the rectangle's own place in them.
            ::SetDIBitsToDevice(dc, rect.x, rect.y, static_cast<DWORD>(rect.width),
                                static_cast<DWORD>(rect.height), rect.x,
                                height - rect.y - rect.height, 0, static_cast<UINT>(height),
                                bgr_.data(), &info_, DIB_RGB_COLORS);
        } else {
            // COLORONCOLOR drops pixels instead of blending them: each becomes a crisp block.
            const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
            ::StretchDIBits(dc, rect.x * scale_, rect.y * scale_, rect.width * scale_,
                            rect.height * scale_, rect.x, height - rect.y - rect.height, rect.width,
                            rect.height, bgr_.data(), &info_, DIB_RGB_COLORS, SRCCOPY);
            ::SetStretchBltMode(dc, oldMode);
        }
    }

    Win32Toolkit& toolkit_;
    int scale_;
    int x_ = 0;  // the place in the window, in chart pixels
    int y_ = 0;
    RgbImage image_;
    Damage damage_{image_};  // what the screen was sent, to find what a pass changed
    std::vector<std::uint8_t> bgr_;
    BITMAPINFO info_{};  // describes bgr_
    HWND hwnd_ = nullptr;
    CanvasInput input_;
    LPARAM lastMove_ = 0;
    CodePage page_ = kDefaultCodePage;
    std::uint8_t cell_ = 0;
    ChartAccessible* accessible_ = nullptr;  // made when a client first asks
};

Win32Toolkit::Win32Toolkit() = default;

Win32Toolkit::~Win32Toolkit() {
    release();
}

bool Win32Toolkit::fail(std::string cause) {
    openFailure_ = std::move(cause);
    return false;
}

bool Win32Toolkit::openWindow(int window, std::string_view title, int clientWidth,
                              int clientHeight) {
    openFailure_.clear();
    if (window_ != nullptr) {
        openFailure_ = "a window is already open";
        return false;
    }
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
    window_ = ::CreateWindowExW(kWindowExStyle, kWindowClass, wide(title).c_str(), kWindowStyle, 0,
                                0, 0, 0, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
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
    windowId_ = window;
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

bool Win32Toolkit::createCanvas(int canvas, int window, int x, int y, int width, int height) {
    if (window_ == nullptr || window != windowId_ || canvas_ != nullptr) {
        return false;
    }
    auto created = std::make_unique<CanvasWindow>(*this, canvas, width, height, scale_);
    if (!created->create(window_, x, y)) {
        return false;
    }
    canvas_ = std::move(created);
    setPointerCanvas(canvas);
    if (::GetFocus() == window_) {
        ::SetFocus(canvas_->canvasWindow());
    }
    return true;
}

Canvas& Win32Toolkit::canvas(int canvas) {
    if (canvas_ == nullptr || canvas != pointerCanvas()) {
        return noCanvas();
    }
    return *canvas_;
}

bool Win32Toolkit::createMenu(int menu) {
    if (window_ == nullptr || menu_ != nullptr) {
        return false;
    }
    menu_ = ::CreatePopupMenu();
    menuId_ = menu;
    return menu_ != nullptr;
}

void Win32Toolkit::appendMenuItem(int menu, int id, std::string_view label) {
    if (menu_ != nullptr && menu == menuId_) {
        ::AppendMenuW(menu_, MF_STRING, commandOf(id), wide(label).c_str());
    }
}

void Win32Toolkit::appendMenuSeparator(int menu) {
    if (menu_ != nullptr && menu == menuId_) {
        ::AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    }
}

void Win32Toolkit::setMenuCheck(int menu, int id, bool checked) {
    if (menu_ != nullptr && menu == menuId_) {
        // An identifier that no item has makes this fail, which is what we want.
        ::CheckMenuItem(menu_, commandOf(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void Win32Toolkit::showMenu(int menu, int window) {
    if (menu_ == nullptr || menu != menuId_) {
        return;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const ScreenPoint corner = menuOrigin({cursor.x, cursor.y});
    trackMenu(window, {corner.x, corner.y});
}

void Win32Toolkit::showMenuAt(int menu, int window, int canvas, PointerPos at) {
    if (menu_ == nullptr || menu != menuId_ || canvas_ == nullptr || canvas != pointerCanvas()) {
        return;
    }
    trackMenu(window, canvas_->screenPoint(at));
}

void Win32Toolkit::trackMenu(int window, POINT at) {
    HWND owner = window_ != nullptr && window == windowId_ ? window_ : nullptr;
    if (owner != nullptr) {
        ::SetForegroundWindow(owner);
    }
    const UINT command = static_cast<UINT>(
        ::TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         at.x, at.y, 0, owner != nullptr ? owner : window_, nullptr));
    if (command != 0) {
        queue(menuChoice(static_cast<std::int32_t>(command - 1)));
    }
}

void Win32Toolkit::setOutlinedCell(int canvas, CodePage page, std::uint8_t cell) {
    if (canvas_ != nullptr && canvas == pointerCanvas()) {
        canvas_->setOutlinedCell(page, cell);
    }
}

namespace {

// The thread's visible, enabled top-level windows, disabled while a modal box is shown.
struct TaskWindows {
    HWND owner;
    std::vector<HWND> disabled;
    std::vector<HWND> wereTopmost;
};

BOOL CALLBACK disableTaskWindow(HWND hwnd, LPARAM lParam) {
    auto& windows = *reinterpret_cast<TaskWindows*>(lParam);
    // The box disables and enables its owner itself, enabling it before it goes, so that the
    // owner and not some other program is active afterwards.
    if (hwnd != windows.owner && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
        if ((::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
            ::SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            windows.wereTopmost.push_back(hwnd);
        }
        ::EnableWindow(hwnd, FALSE);
        windows.disabled.push_back(hwnd);
    }
    return TRUE;
}

}  // namespace

void Win32Toolkit::reportFailure(std::string_view line) {
    ::MessageBoxW(window_, wide(line).c_str(), L"Glyphgrid", MB_OK | MB_ICONERROR);
}

void Win32Toolkit::messageBox(std::string_view title, std::string_view text) {
    // Owned by the foreground window only if it is one of ours.
    HWND owner = ::GetForegroundWindow();
    DWORD process = 0;
    if (owner == nullptr || ::GetWindowThreadProcessId(owner, &process) == 0 ||
        process != ::GetCurrentProcessId()) {
        owner = nullptr;
    }
    TaskWindows windows{owner, {}, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), disableTaskWindow,
                        reinterpret_cast<LPARAM>(&windows));
    ::MessageBoxW(owner, wide(text).c_str(), wide(title).c_str(), MB_OK);
    for (HWND hwnd : windows.disabled) {
        ::EnableWindow(hwnd, TRUE);
    }
    for (HWND hwnd : windows.wereTopmost) {
        ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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

std::int32_t Win32Toolkit::handleSystemMessage() {
    MSG message{};
    // 0 is WM_QUIT and -1 an error; either way the message's number goes back, as for any other.
    if (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    const auto number = static_cast<std::int32_t>(message.message);
    // A program-defined message that happens to carry one of our codes must not pass for it.
    return number == kControlEvent || number == kMenuEvent || number == kCloseEvent ? WM_NULL
                                                                                    : number;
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
            toolkit->endSession();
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
