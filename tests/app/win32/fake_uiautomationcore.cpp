// A stand-in for UIAutomationCore.dll with the two functions announceToReaders looks up, one of
// which Wine 8.0 lacks: it records what it was given, and the test reads that back.
#include <windows.h>
// After windows.h, which it needs.
#include <uiautomationcore.h>

#include "fake_uiautomationcore.h"

namespace {

// Shared by the provider and the exports; nothing clears it between calls, so the counts
// accumulate while the other fields keep the latest call's values.
FakeNotification recorded;

class FakeProvider final : public IRawElementProviderSimple {
  public:
    // Refuses every interface, IUnknown included, and nulls the out pointer as COM requires on
    // failure.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count lives in the record, and reaching zero frees nothing because the provider is
    // static. One lookup followed by one Release goes 0, 1, 0.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++recorded.references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--recorded.references); }
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple**) override {
        return E_NOTIMPL;
    }
};

FakeProvider provider;

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI
    UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** out) {
    recorded.window = window;
    // The returned pointer carries a reference that the caller must release.
    provider.AddRef();
    *out = &provider;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseNotificationEvent(IRawElementProviderSimple* source, int kind, int processing,
                              BSTR text, BSTR activity) {
    ++recorded.raised;
    // Compares addresses, so only the very object handed out above counts.
    recorded.fromHostProvider = source == &provider;
    recorded.kind = kind;
    recorded.processing = processing;
    // A null BSTR normally means empty text; the marker keeps the two apart.
    recorded.text = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : L"(null)";
    recorded.activity =
        activity != nullptr ? std::wstring(activity, ::SysStringLen(activity)) : L"(null)";
    return S_OK;
}

__declspec(dllexport) const FakeNotification* fakeNotification() {
    // Points at the live record, so later calls show through it, and it dies with the module.
    return &recorded;
}

}  // extern "C"
