#include "app/win32/announce.h"

// After windows.h, which it needs.
#include <uiautomationcore.h>

#include <string>
#include <utility>
#include <vector>

#include "app/win32/accessible_object.h"
#include "app/win32/system_library.h"

namespace glyphgrid {

namespace {

// What a reader finds when it follows the alert: the last text said, for the window it was
// said for.
class AlertObject final : public AccessibleObject {
  public:
    explicit AlertObject(HWND window) : AccessibleObject(0), window_(window) {}
    void say(std::wstring text) { text_ = std::move(text); }

  private:
    HWND window() const override { return window_; }
    std::wstring nameOf(LONG) const override { return text_; }
    LONG roleOf(LONG) const override { return ROLE_SYSTEM_ALERT; }
    LONG stateOf(LONG) const override { return STATE_SYSTEM_READONLY; }

    HWND window_;
    std::wstring text_;
};

// One window in practice, the canvas; looked up by its handle.
std::vector<std::pair<HWND, AlertObject*>>& alerts() {
    static std::vector<std::pair<HWND, AlertObject*>> made;
    return made;
}

AlertObject* alertOf(HWND window) {
    for (const auto& [hwnd, alert] : alerts()) {
        if (hwnd == window) {
            return alert;
        }
    }
    return nullptr;
}

// The documented values of the notification's two enumerations, which this toolchain's
// headers do not have yet.
constexpr int kActionCompleted = 2;      // NotificationKind_ActionCompleted
constexpr int kImportantMostRecent = 1;  // NotificationProcessing_ImportantMostRecent

using HostProviderFromHwnd = HRESULT WINAPI(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT WINAPI(IRawElementProviderSimple*, int, int, BSTR, BSTR);

// The window's host provider is the least that carries the notification: the reader takes
// the window as its source.
void raiseNotification(HWND window, const std::wstring& text) {
    static auto* const hostProvider =
        systemFunction<HostProviderFromHwnd>(L"uiautomationcore.dll", "UiaHostProviderFromHwnd");
    static auto* const raise = systemFunction<RaiseNotificationEvent>(L"uiautomationcore.dll",
                                                                      "UiaRaiseNotificationEvent");
    static auto* const allocString =
        systemFunction<decltype(::SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
    static auto* const freeString =
        systemFunction<decltype(::SysFreeString)>(L"oleaut32.dll", "SysFreeString");
    if (hostProvider == nullptr || raise == nullptr || allocString == nullptr ||
        freeString == nullptr) {
        return;
    }
    IRawElementProviderSimple* provider = nullptr;
    if (FAILED(hostProvider(window, &provider)) || provider == nullptr) {
        return;
    }
    const BSTR shown = allocString(text.data(), static_cast<UINT>(text.size()));
    // Announcements of one kind replace each other.
    const BSTR activity = allocString(L"Glyphgrid", 9);
    if (shown != nullptr && activity != nullptr) {
        raise(provider, kActionCompleted, kImportantMostRecent, shown, activity);
    }
    freeString(shown);
    freeString(activity);
    provider->Release();
}

}  // namespace

void announceToReaders(HWND window, std::wstring_view text) {
    if (text.empty() || !::IsWindow(window)) {
        return;
    }
    const std::wstring said(text);
    raiseNotification(window, said);
    AlertObject* alert = alertOf(window);
    if (alert == nullptr) {
        alert = new AlertObject(window);
        alerts().emplace_back(window, alert);
    }
    alert->say(said);
    ::NotifyWinEvent(EVENT_SYSTEM_ALERT, window, OBJID_ALERT, CHILDID_SELF);
}

LRESULT answerAnnouncement(HWND window, WPARAM wParam, LPARAM lParam) {
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_ALERT)) {
        return 0;
    }
    AlertObject* alert = alertOf(window);
    return alert != nullptr ? alert->answer(wParam) : 0;
}

void forgetAnnouncement(HWND window) {
    auto& made = alerts();
    for (auto at = made.begin(); at != made.end(); ++at) {
        if (at->first == window) {
            at->second->disconnect();
            at->second->Release();
            made.erase(at);
            return;
        }
    }
}

}  // namespace glyphgrid
