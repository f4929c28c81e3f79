// The chart for screen readers on Windows (MSAA): the canvas's client object is a table of 256
// cells, child n + 1 being cell n, named by its character and code (app/cell_text.h).
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "glyphs/glyph_tables.h"

namespace glyphgrid {

// What the canvas tells its accessible object.
class AccessibleCanvas {
  public:
    virtual ~AccessibleCanvas() = default;
    virtual HWND canvasWindow() const = 0;
    virtual CodePage page() const = 0;
    virtual std::uint8_t outlinedCell() const = 0;
    // A cell's rectangle on screen, in screen pixels.
    virtual RECT cellOnScreen(std::uint8_t cell) const = 0;
    // The cell under a point in screen pixels; nullopt off the grid.
    virtual std::optional<std::uint8_t> cellAtScreen(POINT point) const = 0;
    // A cell's default action, a click on it.
    virtual void activate(std::uint8_t cell) = 0;
};

// The IAccessible of the canvas's client area. Clients may hold it after the canvas is gone:
// once disconnect() has been called every call fails with RPC_E_DISCONNECTED.
class ChartAccessible final : public IAccessible {
  public:
    explicit ChartAccessible(AccessibleCanvas& canvas) : canvas_(&canvas) {}
    ChartAccessible(const ChartAccessible&) = delete;
    ChartAccessible& operator=(const ChartAccessible&) = delete;

    void disconnect() { canvas_ = nullptr; }
    // The answer to WM_GETOBJECT(OBJID_CLIENT) with this wParam: the object marshalled for the
    // client, or 0 when the system's accessibility libraries cannot be loaded.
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

  private:
    ~ChartAccessible() = default;  // by Release() only

    std::atomic<ULONG> references_{1};
    AccessibleCanvas* canvas_;
};

// The child id of a cell, for NotifyWinEvent and the methods above.
constexpr LONG childOf(std::uint8_t cell) {
    return LONG{cell} + 1;
}

}  // namespace glyphgrid
