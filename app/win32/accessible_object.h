// What every MSAA object of the program shares: COM's part, and the checks each IAccessible
// method begins with. An object is CHILDID_SELF and, below it, simple elements with the child
// ids 1 to children(); what it says of them comes from the hooks a subclass overrides.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <atomic>
#include <string>
#include <string_view>

namespace glyphgrid {

class AccessibleObject : public IAccessible {
  public:
    AccessibleObject(const AccessibleObject&) = delete;
    AccessibleObject& operator=(const AccessibleObject&) = delete;

    // Clients may hold the object after its window is gone: from now on every call fails with
    // RPC_E_DISCONNECTED.
    void disconnect() { connected_ = false; }
    // The answer to WM_GETOBJECT with this wParam: the object marshalled for the client, or 0
    // when the system's accessibility library cannot be loaded.
    LRESULT answer(WPARAM wParam);

    // IUnknown; the object starts with one reference, its creator's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch: no type information; clients call the methods directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    // IAccessible, over the hooks below. The parent is the window's own object; no element has a
    // value, help or shortcut, nor can a client rename or select one.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

  protected:
    explicit AccessibleObject(LONG children) : children_(children) {}
    virtual ~AccessibleObject() = default;  // by Release() only

    // The hooks, asked only while connected and only for CHILDID_SELF (0) or a child id.
    virtual HWND window() const = 0;
    virtual std::wstring nameOf(LONG id) const = 0;
    virtual std::wstring descriptionOf(LONG) const { return {}; }  // empty: none
    virtual LONG roleOf(LONG id) const = 0;
    virtual LONG stateOf(LONG) const { return 0; }
    // In screen pixels; the window's client area by default.
    virtual RECT locationOf(LONG id) const;
    virtual std::wstring defaultActionOf(LONG) const { return {}; }  // empty: none
    virtual void doDefaultAction(LONG) {}
    // The child id that has the focus or the selection, CHILDID_SELF for the object itself;
    // a negative value for none.
    virtual LONG focusedChild() const { return -1; }
    virtual LONG selectedChild() const { return -1; }
    // The child id reached from id in direction; a negative value for none.
    virtual LONG neighbour(LONG, LONG) const { return -1; }
    // The child id at a point of the window's client area, in screen pixels; CHILDID_SELF for
    // the object itself.
    virtual LONG childAt(POINT) const { return CHILDID_SELF; }

  private:
    // Each method begins alike: every out parameter non-null and cleared, the object connected
    // and, where one is named, the child valid. Anything but S_OK is the method's answer.
    template <typename... Out>
    HRESULT enter(Out*... out) const;
    template <typename... Out>
    HRESULT enter(const VARIANT& child, LONG& id, Out*... out) const;

    std::atomic<ULONG> references_{1};
    bool connected_ = true;
    const LONG children_;
};

}  // namespace glyphgrid
