// The object a window procedure works for, kept in the window's user data from its first
// message on.
#pragma once

#include <windows.h>

namespace glyphgrid {

// The object given to CreateWindowExW as its creation parameter, stored at WM_NCCREATE; nullptr
// for the messages that come before it and once the window has cleared its user data.
template <typename T>
T* objectOf(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        return object;
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace glyphgrid
