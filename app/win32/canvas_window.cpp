#include "app/win32/canvas_window.h"

#include <windowsx.h>

#include <variant>

#include "app/chart_keys.h"
#include "app/win32/announce.h"
#include "app/win32/win32_text.h"
#include "app/win32/window_object.h"
#include "chart/chart_renderer.h"

namespace glyphgrid {

namespace {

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

// Posted to the canvas when it gets the focus.
constexpr UINT kFocusOutlinedCell = WM_APP + 1;

bool held(int virtualKey) {
    return ::GetKeyState(virtualKey) < 0;
}

}  // namespace

Win32Toolkit::CanvasWindow::CanvasWindow(Win32Toolkit& toolkit, int width, int height, int scale)
    : toolkit_(toolkit),
      scale_(scale),
      image_(width, height),
      // White, as the image is when created.
      bgr_(static_cast<std::size_t>(rowBytes(width)) * static_cast<std::size_t>(height), 0xFF),
      input_(width, height) {
    // A negative height keeps the rows top first, as the image holds them.
    info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info_.bmiHeader.biWidth = image_.width();
    info_.bmiHeader.biHeight = -image_.height();
    info_.bmiHeader.biPlanes = 1;
    info_.bmiHeader.biBitCount = 24;
    info_.bmiHeader.biCompression = BI_RGB;
}

Win32Toolkit::CanvasWindow::~CanvasWindow() {
    if (hwnd_ != nullptr) {
        ::DestroyWindow(hwnd_);
    }
    dropAccessible();
}

bool Win32Toolkit::CanvasWindow::create(HWND parent, int x, int y) {
    x_ = x;
    y_ = y;
    hwnd_ = ::CreateWindowExW(0, kCanvasClass, L"", WS_CHILD | WS_VISIBLE, x * scale_, y * scale_,
                              image_.width() * scale_, image_.height() * scale_, parent, nullptr,
                              ::GetModuleHandleW(nullptr), this);
    return hwnd_ != nullptr;
}

void Win32Toolkit::CanvasWindow::rescale(int scale) {
    scale_ = scale;
    ::SetWindowPos(hwnd_, nullptr, x_ * scale, y_ * scale, image_.width() * scale,
                   image_.height() * scale, SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

POINT Win32Toolkit::CanvasWindow::screenPoint(PointerPos at) const {
    POINT point{at.x * scale_, at.y * scale_};
    ::ClientToScreen(hwnd_, &point);
    return point;
}

void Win32Toolkit::CanvasWindow::setOutlinedCell(CodePage page, std::uint8_t cell) {
    // EVENT_OBJECT_SELECTION says the cell is now the only one selected: the one left needs no
    // event of its own.
    const OutlineNews::Change change = news_.update(page, cell);
    if (change.newPage) {
        ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    }
    if (change.newCell) {
        if (::GetFocus() == hwnd_) {
            ::NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, childOf(cell));
        }
        ::NotifyWinEvent(EVENT_OBJECT_SELECTION, hwnd_, OBJID_CLIENT, childOf(cell));
    }
}

// The red outline's rectangle, not the pointer's cell: a magnifier that follows the focus
// centres on what is drawn.
RECT Win32Toolkit::CanvasWindow::cellOnScreen(std::uint8_t cell) const {
    const POINT corner = screenPoint(ChartRenderer::outlineCorner(cell));
    return {corner.x, corner.y, corner.x + kCellSize * scale_, corner.y + kCellSize * scale_};
}

std::optional<std::uint8_t> Win32Toolkit::CanvasWindow::cellAtScreen(POINT point) const {
    ::ScreenToClient(hwnd_, &point);
    return ChartRenderer::cellAt(unscale(point.x, scale_), unscale(point.y, scale_));
}

void Win32Toolkit::CanvasWindow::activate(std::uint8_t cell) {
    toolkit_.queue(CanvasInput::clickAt(cellCentre(cell)));
}

void Win32Toolkit::CanvasWindow::endPass() {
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

void Win32Toolkit::CanvasWindow::setTitle(std::string_view title) {
    if (titleNews_.update(title)) {
        const HWND window = ::GetParent(hwnd_);
        ::SetWindowTextW(window, wide(title).c_str());
        // The system does not say so itself, and a screen reader reads the title.
        ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_WINDOW, CHILDID_SELF);
    }
}

LRESULT CALLBACK Win32Toolkit::CanvasWindow::proc(HWND hwnd, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    CanvasWindow* canvas = objectOf<CanvasWindow>(hwnd, message, lParam);
    if (canvas == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return canvas->handle(hwnd, message, wParam, lParam);
}

LRESULT Win32Toolkit::CanvasWindow::handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
            release(hwnd, message == WM_LBUTTONUP ? MK_LBUTTON : MK_RBUTTON, wParam, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            input_.loseCapture();
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (const Key key = keyOf(wParam); key != Key::Other) {
                const bool shift = held(VK_SHIFT);
                toolkit_.queue(KeyPressed{{key, held(VK_CONTROL), shift, held(VK_MENU)}});
                // Shift+F10 is the chart's menu: the system must not open its own as well.
                if (message == WM_KEYDOWN || (key == Key::F10 && shift)) {
                    return 0;
                }
            }
            break;
        case WM_CONTEXTMENU:
            return 0;  // the keys that ask for it arrive as key presses
        case WM_SETFOCUS:
            // A reader follows the last focus event: the outlined cell's comes after the
            // system's own, which names the table.
            ::PostMessageW(hwnd, kFocusOutlinedCell, 0, 0);
            break;
        case kFocusOutlinedCell:
            if (::GetFocus() == hwnd) {
                ::NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, childOf(news_.cell()));
            }
            return 0;
        case WM_GETOBJECT:
            if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
                if (accessible_ == nullptr) {
                    accessible_ = new ChartAccessible(*this);
                }
                return accessible_->answer(wParam);
            }
            if (const LRESULT alert = answerAnnouncement(hwnd, wParam, lParam); alert != 0) {
                return alert;
            }
            break;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            dropAccessible();
            forgetAnnouncement(hwnd);
            break;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Clients that still hold the object find it disconnected.
void Win32Toolkit::CanvasWindow::dropAccessible() {
    if (accessible_ != nullptr) {
        accessible_->disconnect();
        accessible_->Release();
        accessible_ = nullptr;
    }
}

void Win32Toolkit::CanvasWindow::move(HWND hwnd, LPARAM lParam) {
    // The system also sends this message when nothing moved (a window shown, a button
    // pressed); only a new position is a move.
    if (input_.entered() && lParam == lastMove_) {
        return;
    }
    lastMove_ = lParam;
    const ToolkitEvent event = input_.move(pixelAt(lParam));
    if (std::holds_alternative<PointerEntered>(event)) {
        TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        ::TrackMouseEvent(&leave);
    }
    toolkit_.queue(event);
}

// The system grabs nothing by itself: the canvas takes the capture when the rules do.
void Win32Toolkit::CanvasWindow::press(HWND hwnd, WPARAM button, WPARAM held) {
    constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
    if (input_.press(buttonOf(button), (held & kButtons) == button)) {
        ::SetCapture(hwnd);
    }
}

void Win32Toolkit::CanvasWindow::release(HWND hwnd, WPARAM button, WPARAM held, LPARAM lParam) {
    if (::GetCapture() != hwnd) {
        input_.loseCapture();
    }
    const auto click = input_.release(buttonOf(button), pixelAt(lParam), (held & MK_SHIFT) != 0);
    if (::GetCapture() == hwnd) {
        ::ReleaseCapture();
    }
    if (click) {
        toolkit_.queue(*click);
    }
}

CanvasInput::Button Win32Toolkit::CanvasWindow::buttonOf(WPARAM button) {
    return button == MK_LBUTTON ? CanvasInput::Button::Left : CanvasInput::Button::Right;
}

PointerPos Win32Toolkit::CanvasWindow::pixelAt(LPARAM lParam) const {
    return {unscale(GET_X_LPARAM(lParam), scale_), unscale(GET_Y_LPARAM(lParam), scale_)};
}

// GDI wants blue, green, red and rows padded to four bytes: bgr_ holds what the screen
// shows in that form, brought up to the image where a pass changed it.
void Win32Toolkit::CanvasWindow::convert(const Damage::Rect& rect) {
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
void Win32Toolkit::CanvasWindow::show(HDC dc, const Damage::Rect& rect) {
    const int height = image_.height();
    if (scale_ == 1) {
        // For a top-down DIB the scan lines count from the top, the source y from the
        // bottom of the lines given: all lines, and the rectangle's own place in them.
        ::SetDIBitsToDevice(dc, rect.x, rect.y, static_cast<DWORD>(rect.width),
                            static_cast<DWORD>(rect.height), rect.x, height - rect.y - rect.height,
                            0, static_cast<UINT>(height), bgr_.data(), &info_, DIB_RGB_COLORS);
    } else {
        // COLORONCOLOR drops pixels instead of blending them: each becomes a crisp block.
        const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchDIBits(dc, rect.x * scale_, rect.y * scale_, rect.width * scale_,
                        rect.height * scale_, rect.x, height - rect.y - rect.height, rect.width,
                        rect.height, bgr_.data(), &info_, DIB_RGB_COLORS, SRCCOPY);
        ::SetStretchBltMode(dc, oldMode);
    }
}

}  // namespace glyphgrid
