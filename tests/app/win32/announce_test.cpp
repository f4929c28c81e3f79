// What a screen reader that speaks MSAA meets when the program announces: the alert event, and
// behind it an object named by the text, seen through a WinEvent hook and
// AccessibleObjectFromEvent as a reader sees it. Runs under Wine with an X server of its own.
#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win32/announce.h"

namespace glyphgrid {
namespace {

LRESULT CALLBACK announcingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETOBJECT) {
        if (const LRESULT alert = answerAnnouncement(hwnd, wParam, lParam); alert != 0) {
            return alert;
        }
    }
    if (message == WM_NCDESTROY) {
        forgetAnnouncement(hwnd);
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

struct Seen {
    HWND window;
    LONG object;
    LONG child;
};
std::vector<Seen> alertsSeen;

void CALLBACK onAlert(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    alertsSeen.push_back({hwnd, object, child});
}

// A window that passes its messages on as the canvas does, and a hook on the alerts.
class AnnounceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::CoInitialize(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = announcingProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"AnnounceTest";
        ::RegisterClassW(&windowClass);
        window = ::CreateWindowExW(0, L"AnnounceTest", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        hook = ::SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, onAlert, 0, 0,
                                 WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook, nullptr);
        alertsSeen.clear();
    }
    void TearDown() override {
        ::UnhookWinEvent(hook);
        if (window != nullptr) {
            ::DestroyWindow(window);
        }
        ::UnregisterClassW(L"AnnounceTest", ::GetModuleHandleW(nullptr));
        ::CoUninitialize();
    }

    // Handles messages, and the hook's calls with them, until count alerts were seen or two
    // seconds have passed.
    void pumpUntil(std::size_t count) {
        const DWORD end = ::GetTickCount() + 2000;
        while (alertsSeen.size() < count && ::GetTickCount() < end) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&message);
            }
        }
    }

    // The object a reader finds behind the last alert, with the child it names.
    IAccessible* lastAlertObject(VARIANT& child) {
        IAccessible* object = nullptr;
        const Seen& seen = alertsSeen.back();
        EXPECT_EQ(::AccessibleObjectFromEvent(seen.window, static_cast<DWORD>(seen.object),
                                              static_cast<DWORD>(seen.child), &object, &child),
                  S_OK);
        return object;
    }

    HWND window = nullptr;
    HWINEVENTHOOK hook = nullptr;
};

std::wstring nameOf(IAccessible* object, const VARIANT& child) {
    BSTR name = nullptr;
    if (object->get_accName(child, &name) != S_OK) {
        return L"(no name)";
    }
    std::wstring text(name, ::SysStringLen(name));
    ::SysFreeString(name);
    return text;
}

TEST_F(AnnounceTest, EachAnnouncementIsAnAlertNamedByItsText) {
    announceToReaders(window, L"copied \u0411");
    pumpUntil(1);
    ASSERT_EQ(alertsSeen.size(), 1u);
    EXPECT_EQ(alertsSeen[0].window, window);
    EXPECT_EQ(alertsSeen[0].object, OBJID_ALERT);
    VARIANT child;
    IAccessible* alert = lastAlertObject(child);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(nameOf(alert, child), L"copied \u0411");
    VARIANT role;
    ASSERT_EQ(alert->get_accRole(child, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_ALERT);
    LONG children = -1;
    EXPECT_EQ(alert->get_accChildCount(&children), S_OK);
    EXPECT_EQ(children, 0);

    // The next one is heard too, and the object says the newest text.
    announceToReaders(window, L"nothing copied, $98/152");
    pumpUntil(2);
    ASSERT_EQ(alertsSeen.size(), 2u);
    EXPECT_EQ(nameOf(alert, child), L"nothing copied, $98/152");

    // A reader that kept the object after the window went finds it disconnected.
    ::DestroyWindow(window);
    window = nullptr;
    BSTR name = nullptr;
    EXPECT_EQ(alert->get_accName(child, &name), RPC_E_DISCONNECTED);
    alert->Release();
}

TEST_F(AnnounceTest, NothingIsSaidOfNothingOrForNoWindow) {
    announceToReaders(window, L"");
    announceToReaders(nullptr, L"copied A");
    pumpUntil(1);
    EXPECT_TRUE(alertsSeen.empty());
    // Nor does the window offer an alert object before anything was said.
    EXPECT_EQ(answerAnnouncement(window, 0, static_cast<LPARAM>(OBJID_ALERT)), 0);
}

}  // namespace
}  // namespace glyphgrid
