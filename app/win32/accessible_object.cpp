/*
 * Answers a screen reader's COM calls on behalf of a window and turns the answers of the
 * subclass's hooks into HRESULTs, BSTRs and VARIANTs. answer() hands the object to the client;
 * from then on nearly every IAccessible method goes through enter(), which clears the out
 * parameters and checks the connection and the child id, before a hook is asked. toBstr() and
 * setChild() then pack the hook's result, with S_FALSE standing for "none". The reference count
 * alone decides when the object is deleted, so it can outlive its window.
 */
#include "app/win32/accessible_object.h"

#include "app/win32/system_library.h"

namespace glyphgrid {

namespace {

// What the objects need of oleacc.dll and oleaut32.dll, looked up on first use: a program that
// no screen reader reads does not load them at all.
struct Libraries {
    // decltype only takes the function's type here, so these lines call nothing by themselves. A
    // pointer may be null after the lookup, and each user tests it before calling.
    decltype(&::LresultFromObject) lresultFromObject =
        systemFunction<decltype(::LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
    decltype(&::AccessibleObjectFromWindow) accessibleObjectFromWindow =
        systemFunction<decltype(::AccessibleObjectFromWindow)>(L"oleacc.dll",
                                                               "AccessibleObjectFromWindow");
    decltype(&::SysAllocStringLen) sysAllocStringLen =
        systemFunction<decltype(::SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
};

// The static is initialised once, on the first call, even with several threads calling. A lookup
// that failed is not tried again.
const Libraries& libraries() {
    static const Libraries loaded;
    return loaded;
}

// Out parameters as a failed call leaves them.
void reset(BSTR* out) {
    *out = nullptr;
}
// Only the tag is set. VariantClear() would first read and free whatever the caller's
// uninitialised variant seems to hold.
void reset(VARIANT* out) {
    out->vt = VT_EMPTY;
}
void reset(IDispatch** out) {
    *out = nullptr;
}
void reset(LONG* out) {
    *out = 0;
}

// Relies on enter() having nulled *out, so empty text returns S_FALSE with a null string. The
// client owns the string it gets and frees it.
HRESULT toBstr(const std::wstring& text, BSTR* out) {
    if (text.empty()) {
        return S_FALSE;
    }
    if (libraries().sysAllocStringLen == nullptr) {
        return E_OUTOFMEMORY;
    }
    *out = libraries().sysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Also packs roles and states, so those must not be negative either: 5 becomes VT_I4 with 5, while
// -1 leaves the VT_EMPTY that enter() set.
HRESULT setChild(VARIANT* out, LONG child) {
    if (child < 0) {
        return S_FALSE;  // VT_EMPTY: none
    }
    out->vt = VT_I4;
    out->lVal = child;
    return S_OK;
}

}  // namespace

// All pointers are tested before the first is written, so a call with one null pointer changes
// nothing. Clearing comes before the connection check, so a disconnected call still leaves defined
// values. With no out parameters the fold is false and only the connection counts.
template <typename... Out>
HRESULT AccessibleObject::enter(Out*... out) const {
    if (((out == nullptr) || ...)) {
        return E_POINTER;
    }
    (reset(out), ...);
    return connected_ ? S_OK : RPC_E_DISCONNECTED;
}

template <typename... Out>
HRESULT AccessibleObject::enter(const VARIANT& child, LONG& id, Out*... out) const {
    if (const HRESULT entered = enter(out...); entered != S_OK) {
        return entered;
    }
    // A variant of another type becomes -1, which the range check refuses. With 256 children, 0
    // and 256 pass, and 257 gives E_INVALIDARG.
    id = child.vt == VT_I4 ? child.lVal : -1;
    return id >= CHILDID_SELF && id <= children_ ? S_OK : E_INVALIDARG;
}

LRESULT AccessibleObject::answer(WPARAM wParam) {
    if (libraries().lresultFromObject == nullptr) {
        return 0;  // as if there were no object: the system offers its own
    }
    // The creator's own reference is not given up here; the creator still has to release it.
    return libraries().lresultFromObject(__uuidof(IAccessible), wParam, this);
}

HRESULT AccessibleObject::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // The three interfaces form one inheritance chain, so one pointer serves them all, and asking
    // for IUnknown gives the same address each time, as COM identity demands.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG AccessibleObject::AddRef() {
    return ++references_;
}

ULONG AccessibleObject::Release() {
    // The count is kept in a local because the member must not be read once the object may be
    // deleted.
    const ULONG left = --references_;
    if (left == 0) {
        // Requires that the object was made with new.
        delete this;
    }
    return left;
}

HRESULT AccessibleObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    // A count of 0 tells clients there is no type information to ask for.
    return S_OK;
}

HRESULT AccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT AccessibleObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT AccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                 UINT*) {
    return E_NOTIMPL;
}

HRESULT AccessibleObject::get_accParent(IDispatch** parent) {
    if (const HRESULT entered = enter(parent); entered != S_OK) {
        return entered;
    }
    if (libraries().accessibleObjectFromWindow == nullptr) {
        return E_FAIL;
    }
    // The window's own object, which the system provides.
    return libraries().accessibleObjectFromWindow(window(), static_cast<DWORD>(OBJID_WINDOW),
                                                  __uuidof(IDispatch),
                                                  reinterpret_cast<void**>(parent));
}

HRESULT AccessibleObject::get_accChildCount(LONG* count) {
    if (const HRESULT entered = enter(count); entered != S_OK) {
        return entered;
    }
    *count = children_;
    return S_OK;
}

// S_FALSE with a null object tells the client to keep using this object together with the child
// id.
HRESULT AccessibleObject::get_accChild(VARIANT child, IDispatch** object) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, object);
    // The children are simple elements of this object, not objects of their own.
    return entered == S_OK ? S_FALSE : entered;
}

// The pattern of the getters below: for child 5, enter() sets id to 5, nameOf(5) gives the text
// and toBstr() copies it. A failed check is returned before the hook runs.
HRESULT AccessibleObject::get_accName(VARIANT child, BSTR* name) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, name);
    return entered == S_OK ? toBstr(nameOf(id), name) : entered;
}

HRESULT AccessibleObject::get_accValue(VARIANT child, BSTR* value) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, value);
    return entered == S_OK ? DISP_E_MEMBERNOTFOUND : entered;
}

HRESULT AccessibleObject::get_accDescription(VARIANT child, BSTR* description) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, description);
    return entered == S_OK ? toBstr(descriptionOf(id), description) : entered;
}

// The role travels as a VT_I4 number, for which setChild() serves although it is no child id.
HRESULT AccessibleObject::get_accRole(VARIANT child, VARIANT* role) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, role);
    return entered == S_OK ? setChild(role, roleOf(id)) : entered;
}

HRESULT AccessibleObject::get_accState(VARIANT child, VARIANT* state) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, state);
    return entered == S_OK ? setChild(state, stateOf(id)) : entered;
}

HRESULT AccessibleObject::get_accHelp(VARIANT child, BSTR* help) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, help);
    return entered == S_OK ? S_FALSE : entered;
}

// Here the file comes before the child in the signature; both the file and the topic are cleared,
// to null and 0.
HRESULT AccessibleObject::get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, file, topic);
    return entered == S_OK ? S_FALSE : entered;
}

HRESULT AccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, shortcut);
    return entered == S_OK ? S_FALSE : entered;
}

// A hook's 0 means the object itself has the focus and is returned as VT_I4; only a negative value
// gives S_FALSE.
HRESULT AccessibleObject::get_accFocus(VARIANT* child) {
    const HRESULT entered = enter(child);
    return entered == S_OK ? setChild(child, focusedChild()) : entered;
}

HRESULT AccessibleObject::get_accSelection(VARIANT* children) {
    const HRESULT entered = enter(children);
    return entered == S_OK ? setChild(children, selectedChild()) : entered;
}

HRESULT AccessibleObject::get_accDefaultAction(VARIANT child, BSTR* action) {
    LONG id = 0;
    const HRESULT entered = enter(child, id, action);
    return entered == S_OK ? toBstr(defaultActionOf(id), action) : entered;
}

// The child is checked first, so a bad id gives E_INVALIDARG rather than the refusal.
HRESULT AccessibleObject::accSelect(LONG, VARIANT child) {
    LONG id = 0;
    const HRESULT entered = enter(child, id);
    // What is selected follows the user's pointer and keys only.
    return entered == S_OK ? DISP_E_MEMBERNOTFOUND : entered;
}

HRESULT AccessibleObject::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                      VARIANT child) {
    LONG id = 0;
    if (const HRESULT entered = enter(child, id, left, top, width, height); entered != S_OK) {
        return entered;
    }
    // The hook gives edges, the client wants a size: left 100 and right 356 make a width of 256.
    const RECT rect = locationOf(id);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

HRESULT AccessibleObject::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    LONG id = 0;
    const HRESULT entered = enter(start, id, end);
    return entered == S_OK ? setChild(end, neighbour(id, direction)) : entered;
}

// The point arrives in screen pixels. It is converted only to test it against the client area;
// childAt() gets the original screen point, as its contract says.
HRESULT AccessibleObject::accHitTest(LONG x, LONG y, VARIANT* child) {
    if (const HRESULT entered = enter(child); entered != S_OK) {
        return entered;
    }
    const HWND hwnd = window();
    RECT client{};
    ::GetClientRect(hwnd, &client);
    POINT inside{x, y};
    ::ScreenToClient(hwnd, &inside);
    // The right and bottom edges are outside: in a client area 256 wide, x 255 hits and 256 does
    // not.
    if (!::PtInRect(&client, inside)) {
        return S_FALSE;  // VT_EMPTY: not on this object
    }
    return setChild(child, childAt({x, y}));
}

HRESULT AccessibleObject::accDoDefaultAction(VARIANT child) {
    LONG id = 0;
    if (const HRESULT entered = enter(child, id); entered != S_OK) {
        return entered;
    }
    // An empty action text means the element has none, so a subclass that overrides
    // doDefaultAction() must also name the action in defaultActionOf(), or it is never run.
    if (defaultActionOf(id).empty()) {
        return DISP_E_MEMBERNOTFOUND;
    }
    doDefaultAction(id);
    return S_OK;
}

// A bad child or a disconnected object is reported ahead of E_NOTIMPL.
HRESULT AccessibleObject::put_accName(VARIANT child, BSTR) {
    LONG id = 0;
    const HRESULT entered = enter(child, id);
    return entered == S_OK ? E_NOTIMPL : entered;
}

HRESULT AccessibleObject::put_accValue(VARIANT child, BSTR) {
    LONG id = 0;
    const HRESULT entered = enter(child, id);
    return entered == S_OK ? E_NOTIMPL : entered;
}

// Ignores the id, so every element reports the whole client area unless a subclass overrides this.
// The rectangle is mapped as two points, its corners, to the screen: a 640 by 480 client area at
// (100, 50) gives 100, 50, 740, 530.
RECT AccessibleObject::locationOf(LONG) const {
    const HWND hwnd = window();
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace glyphgrid
