// What the stand-in UIAutomationCore.dll recorded: the last notification raised through it.
#pragma once

#include <windows.h>

#include <string>

struct FakeNotification {
    HWND window = nullptr;  // given to UiaHostProviderFromHwnd
    int raised = 0;
    bool fromHostProvider = false;  // raised on the provider that function gave
    int kind = -1;
    int processing = -1;
    std::wstring text;
    std::wstring activity;
    int references = 0;  // the host provider's, still held
};

// Exported as fakeNotification.
using FakeNotificationFunction = const FakeNotification*();
