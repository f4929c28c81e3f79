// The UI Automation notification of announceToReaders, which Wine 8.0 cannot raise: with a
// stand-in UIAutomationCore.dll in the system folder, what the program passes to it. Runs under
// Wine, in a prefix of its own, with an X server of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/win32/announce.h"
#include "fake_uiautomationcore.h"

namespace glyphgrid {
namespace {

std::wstring besideTheTest(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// Puts the stand-in where the program looks, in place of Wine's own, and has Wine load it.
bool installStandIn() {
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring target = std::wstring(system, length) + L"\\uiautomationcore.dll";
    // Renamed, not overwritten: the prefix's files may be links shared with other prefixes.
    ::MoveFileExW(target.c_str(), (target + L".wine").c_str(), MOVEFILE_REPLACE_EXISTING);
    HKEY overrides = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                          KEY_SET_VALUE, nullptr, &overrides, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const wchar_t native[] = L"native";
    ::RegSetValueExW(overrides, L"uiautomationcore", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(native), sizeof native);
    ::RegCloseKey(overrides);
    return ::CopyFileW(besideTheTest(L"fake_uia\\uiautomationcore.dll").c_str(), target.c_str(),
                       FALSE) != 0;
}

TEST(UiaNotificationTest, IsRaisedOnTheWindowsHostProviderWithTheText) {
    ASSERT_TRUE(installStandIn());
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                          200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    announceToReaders(window, L"copied \u0411");

    const HMODULE standIn = ::GetModuleHandleW(L"uiautomationcore.dll");
    ASSERT_NE(standIn, nullptr) << "the program did not load UIAutomationCore.dll";
    auto* const found = reinterpret_cast<FakeNotificationFunction*>(
        reinterpret_cast<void (*)()>(::GetProcAddress(standIn, "fakeNotification")));
    ASSERT_NE(found, nullptr) << "Wine's own UIAutomationCore.dll was loaded";
    const FakeNotification& seen = *found();
    EXPECT_EQ(seen.window, window);
    EXPECT_EQ(seen.raised, 1);
    EXPECT_TRUE(seen.fromHostProvider);
    EXPECT_EQ(seen.kind, 2);        // NotificationKind_ActionCompleted
    EXPECT_EQ(seen.processing, 1);  // NotificationProcessing_ImportantMostRecent
    EXPECT_EQ(seen.text, L"copied \u0411");
    EXPECT_EQ(seen.activity, L"Glyphgrid");
    EXPECT_EQ(seen.references, 0) << "the host provider was not released";
    ::DestroyWindow(window);
}

}  // namespace
}  // namespace glyphgrid
