// A short text for screen readers to say at once, such as what a copy put on the clipboard.
#pragma once

#include <windows.h>

#include <string_view>

namespace glyphgrid {

// Has the screen reader say text once, for window (the chart's canvas): as a UI Automation
// notification where the system raises them (Windows 10 1709 and later; looked up at run
// time), and as the MSAA event EVENT_SYSTEM_ALERT of window's OBJID_ALERT object, an alert
// named text, for readers that speak MSAA only. Nothing for an empty text or a window handle
// that is not valid. The window's procedure must pass on WM_GETOBJECT and WM_NCDESTROY below.
void announceToReaders(HWND window, std::wstring_view text);

// For WM_GETOBJECT with this wParam and lParam: the alert object, marshalled for the client,
// when lParam asks for OBJID_ALERT and an announcement was made for window; else 0, and the
// system answers.
LRESULT answerAnnouncement(HWND window, WPARAM wParam, LPARAM lParam);

// For WM_NCDESTROY: clients that still hold window's alert object find it disconnected.
void forgetAnnouncement(HWND window);

}  // namespace glyphgrid
