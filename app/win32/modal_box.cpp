#include "app/win32/modal_box.h"

#include <windows.h>

#include <vector>

namespace glyphgrid {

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

void showModalBox(const std::wstring& title, const std::wstring& text) {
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
    ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
    for (HWND hwnd : windows.disabled) {
        ::EnableWindow(hwnd, TRUE);
    }
    for (HWND hwnd : windows.wereTopmost) {
        ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

}  // namespace glyphgrid
