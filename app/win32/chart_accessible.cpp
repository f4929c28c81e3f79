/*
 * Answers MSAA calls about the chart from what the canvas currently holds, keeping no copy of
 * page, outline or position. WM_GETOBJECT reaches the object through answer(), and clients then
 * call the methods. Each method that takes an output pointer checks or clears it first, then tests
 * canvas_ for a disconnect, and those given a child turn it into a Target where the answer depends
 * on it. Texts come from app/cell_text.h and leave as BSTRs the client frees. The canvas pointer
 * is borrowed: the canvas must call disconnect() before it goes, while reference counts decide how
 * long the object itself lives.
 */
#include "app/win32/chart_accessible.h"

#include <cwchar>
#include <string>
#include <string_view>

#include "app/cell_text.h"

namespace glyphgrid {

namespace {

// The chart is 16 rows of 16 cells, so valid child ids run from 1 to 256 and cell numbers from 0
// to 255.
constexpr LONG kCells = 256;

// Which object a VARIANT names: the table (CHILDID_SELF), a cell, or nothing valid.
struct Target {
    bool valid = false;
    bool self = false;
    // Means something only when valid is true and self is false.
    std::uint8_t cell = 0;
};

// Accepts VT_I4 only; a VARIANT of another type, VT_EMPTY included, is not valid. Id 0 is the
// table, id 1 is cell 0, id 66 is cell 65 and id 256 is cell 255.
Target targetOf(const VARIANT& child) {
    if (child.vt != VT_I4) {
        return {};
    }
    if (child.lVal == CHILDID_SELF) {
        return {true, true, 0};
    }
    // The range is tested before the narrowing cast: id 257 would otherwise wrap round to cell 0.
    if (child.lVal >= 1 && child.lVal <= kCells) {
        return {true, false, static_cast<std::uint8_t>(child.lVal - 1)};
    }
    return {};
}

// What the object needs of oleacc.dll and oleaut32.dll, loaded from the system's folder on first
// use: a program that no screen reader reads does not load them at all.
struct Libraries {
    // Each pointer stays null when its library or function cannot be found, so every use has to
    // test it first.
    decltype(&::LresultFromObject) lresultFromObject = nullptr;
    decltype(&::AccessibleObjectFromWindow) accessibleObjectFromWindow = nullptr;
    decltype(&::SysAllocStringLen) sysAllocStringLen = nullptr;
};

// Leaves function as it was when the module did not load, and sets it to null when the module
// lacks the name.
template <typename Function>
void find(HMODULE module, const char* name, Function& function) {
    if (module != nullptr) {
        // Through void (*)(), the one function type every other may be cast from.
        function = reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
    }
}

// Loads by full path, so that the DLL search order cannot pick a file of the same name from
// another folder. Returns null on failure.
HMODULE loadSystemLibrary(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    // Zero means the call failed; a value of MAX_PATH or more means the buffer was too small. The
    // sum counts the backslash, and >= keeps room for the terminator: 19 characters of folder, 1
    // and 10 for oleacc.dll make 30, well within 260.
    if (length == 0 || length + 1 + std::wcslen(name) >= MAX_PATH) {
        return nullptr;
    }
    std::wcscat(path, L"\\");
    std::wcscat(path, name);
    return ::LoadLibraryW(path);
}

const Libraries& libraries() {
    // A local static is initialised once, even if threads race to it. A failed load is remembered
    // too and not tried again. The modules are never freed, as the pointers into them stay in use.
    static const Libraries loaded = [] {
        Libraries l;
        const HMODULE oleacc = loadSystemLibrary(L"oleacc.dll");
        const HMODULE oleaut32 = loadSystemLibrary(L"oleaut32.dll");
        find(oleacc, "LresultFromObject", l.lresultFromObject);
        find(oleacc, "AccessibleObjectFromWindow", l.accessibleObjectFromWindow);
        find(oleaut32, "SysAllocStringLen", l.sysAllocStringLen);
        return l;
    }();
    return loaded;
}

// Sets the type only. VariantClear would be wrong here: an output VARIANT may arrive
// uninitialised, and it would try to free whatever the garbage seems to hold.
void clear(VARIANT* out) {
    out->vt = VT_EMPTY;
}

// Converts in two passes, first to measure and then to fill. When the library is missing, out is
// not written, so callers set it to null beforehand.
HRESULT toBstr(std::string_view utf8, BSTR* out) {
    if (libraries().sysAllocStringLen == nullptr) {
        return E_OUTOFMEMORY;
    }
    const int size = static_cast<int>(utf8.size());
    // The size is passed because a string_view need not end in a null. The length therefore counts
    // no terminator either; SysAllocStringLen adds one of its own.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    *out = libraries().sysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (*out == nullptr) {
        return E_OUTOFMEMORY;
    }
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, *out, length);
    return S_OK;
}

// Stores any VT_I4 value: child ids, but also the role and state bits.
void setChild(VARIANT* out, LONG child) {
    out->vt = VT_I4;
    out->lVal = child;
}

}  // namespace

LRESULT ChartAccessible::answer(WPARAM wParam) {
    if (libraries().lresultFromObject == nullptr) {
        return 0;  // as if there were no object: the system offers its own
    }
    // Marshalling takes references of its own, so the creator's reference remains with the canvas
    // until it calls Release().
    return libraries().lresultFromObject(__uuidof(IAccessible), wParam, this);
}

HRESULT ChartAccessible::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three
    // and the object keeps a single COM identity.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ChartAccessible::AddRef() {
    return ++references_;
}

ULONG ChartAccessible::Release() {
    // The result is kept in a local, since references_ no longer exists once the object has
    // deleted itself.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT ChartAccessible::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT ChartAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT ChartAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT ChartAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                UINT*) {
    return E_NOTIMPL;
}

HRESULT ChartAccessible::get_accParent(IDispatch** parent) {
    if (parent == nullptr) {
        return E_POINTER;
    }
    *parent = nullptr;
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    // The parent of a client object is the window object of the same window. Asking for
    // OBJID_CLIENT instead would lead back to this object through WM_GETOBJECT.
    if (libraries().accessibleObjectFromWindow == nullptr) {
        return E_FAIL;
    }
    // The canvas window's own object, which the system provides.
    return libraries().accessibleObjectFromWindow(
        canvas_->canvasWindow(), static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
        reinterpret_cast<void**>(parent));
}

HRESULT ChartAccessible::get_accChildCount(LONG* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = kCells;
    return canvas_ != nullptr ? S_OK : RPC_E_DISCONNECTED;
}

HRESULT ChartAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    // Cells are simple elements of this object, not objects of their own.
    return targetOf(child).valid ? S_FALSE : E_INVALIDARG;
}

HRESULT ChartAccessible::get_accName(VARIANT child, BSTR* name) {
    if (name == nullptr) {
        return E_POINTER;
    }
    *name = nullptr;
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    if (target.self) {
        return toBstr(pageName(canvas_->page()), name);
    }
    return toBstr(cellName(canvas_->page(), target.cell), name);
}

HRESULT ChartAccessible::get_accValue(VARIANT, BSTR* value) {
    if (value != nullptr) {
        *value = nullptr;
    }
    return canvas_ != nullptr ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
}

HRESULT ChartAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (description == nullptr) {
        return E_POINTER;
    }
    *description = nullptr;
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    // S_FALSE with a null string says that the table has no description, which is not an error.
    return target.self ? S_FALSE
                       : toBstr(cellDescription(canvas_->page(), target.cell), description);
}

HRESULT ChartAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (role == nullptr) {
        return E_POINTER;
    }
    clear(role);
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    setChild(role, target.self ? ROLE_SYSTEM_TABLE : ROLE_SYSTEM_CELL);
    return S_OK;
}

HRESULT ChartAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    clear(state);
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    // GetFocus sees only windows of the calling thread's input queue, so this holds only on the
    // canvas window's thread.
    const bool focused = ::GetFocus() == canvas_->canvasWindow();
    LONG bits = STATE_SYSTEM_FOCUSABLE;
    if (target.self) {
        bits |= focused ? STATE_SYSTEM_FOCUSED : 0;
    } else {
        bits |= STATE_SYSTEM_SELECTABLE;
        // With cell 65 outlined and the canvas focused, child 66 is selected and focused, while
        // the other cells are just focusable and selectable. The table reports the focus as well.
        if (target.cell == canvas_->outlinedCell()) {
            bits |= STATE_SYSTEM_SELECTED | (focused ? STATE_SYSTEM_FOCUSED : 0);
        }
    }
    setChild(state, bits);
    return S_OK;
}

HRESULT ChartAccessible::get_accHelp(VARIANT, BSTR* help) {
    if (help != nullptr) {
        *help = nullptr;
    }
    return canvas_ != nullptr ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT ChartAccessible::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
    if (file != nullptr) {
        *file = nullptr;
    }
    if (topic != nullptr) {
        *topic = 0;
    }
    return canvas_ != nullptr ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT ChartAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
    if (shortcut != nullptr) {
        *shortcut = nullptr;
    }
    return canvas_ != nullptr ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT ChartAccessible::get_accFocus(VARIANT* child) {
    if (child == nullptr) {
        return E_POINTER;
    }
    clear(child);
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    if (::GetFocus() != canvas_->canvasWindow()) {
        return S_FALSE;  // VT_EMPTY: neither the table nor a cell has the focus
    }
    setChild(child, childOf(canvas_->outlinedCell()));
    return S_OK;
}

HRESULT ChartAccessible::get_accSelection(VARIANT* children) {
    if (children == nullptr) {
        return E_POINTER;
    }
    clear(children);
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    // The outlined cell counts as selected even without the focus, in agreement with get_accState.
    setChild(children, childOf(canvas_->outlinedCell()));
    return S_OK;
}

HRESULT ChartAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (action == nullptr) {
        return E_POINTER;
    }
    *action = nullptr;
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    // Names the action that accDoDefaultAction performs; the table has none.
    return target.self ? S_FALSE : toBstr("Copy", action);
}

HRESULT ChartAccessible::accSelect(LONG, VARIANT child) {
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    // The outline follows the user's pointer and keys only.
    return targetOf(child).valid ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
}

HRESULT ChartAccessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                     VARIANT child) {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
        return E_POINTER;
    }
    *left = *top = *width = *height = 0;
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    RECT rect{};
    if (target.self) {
        // Both corners are mapped from client to screen coordinates, as clients expect screen
        // pixels.
        const HWND hwnd = canvas_->canvasWindow();
        ::GetClientRect(hwnd, &rect);
        ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    } else {
        rect = canvas_->cellOnScreen(target.cell);
    }
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

HRESULT ChartAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    if (end == nullptr) {
        return E_POINTER;
    }
    clear(end);
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target from = targetOf(start);
    if (!from.valid) {
        return E_INVALIDARG;
    }
    // -1 stands for no neighbour, and also for a direction that does not apply.
    int next = -1;
    const int cell = from.cell;
    if (from.self) {
        next = direction == NAVDIR_FIRSTCHILD ? 0 : direction == NAVDIR_LASTCHILD ? 255 : -1;
    } else if (direction == NAVDIR_NEXT || direction == NAVDIR_RIGHT) {
        // Right stops at the end of a row, while next runs on: from cell 15, right finds nothing
        // and next gives 16. Left and previous mirror this at cell 16.
        next = cell % 16 < 15 || direction == NAVDIR_NEXT ? cell + 1 : -1;
    } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_LEFT) {
        next = cell % 16 > 0 || direction == NAVDIR_PREVIOUS ? cell - 1 : -1;
    } else if (direction == NAVDIR_DOWN) {
        next = cell + 16;
    } else if (direction == NAVDIR_UP) {
        next = cell - 16;
    }
    // Catches steps off the grid before the cast could wrap them: down from 250 gives 266, up from
    // 5 gives -11, next from 255 gives 256.
    if (next < 0 || next >= kCells) {
        return S_FALSE;
    }
    setChild(end, childOf(static_cast<std::uint8_t>(next)));
    return S_OK;
}

HRESULT ChartAccessible::accHitTest(LONG x, LONG y, VARIANT* child) {
    if (child == nullptr) {
        return E_POINTER;
    }
    clear(child);
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const POINT point{x, y};
    RECT client{};
    const HWND hwnd = canvas_->canvasWindow();
    ::GetClientRect(hwnd, &client);
    POINT inside = point;
    ::ScreenToClient(hwnd, &inside);
    if (!::PtInRect(&client, inside)) {
        return S_FALSE;  // VT_EMPTY: not on this object
    }
    const auto cell = canvas_->cellAtScreen(point);
    // A point inside the window but on no cell belongs to the table itself.
    setChild(child, cell ? childOf(*cell) : CHILDID_SELF);
    return S_OK;
}

HRESULT ChartAccessible::accDoDefaultAction(VARIANT child) {
    if (canvas_ == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const Target target = targetOf(child);
    if (!target.valid) {
        return E_INVALIDARG;
    }
    if (target.self) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // The click is only put in the toolkit's queue, so S_OK does not mean that it has been handled
    // yet.
    canvas_->activate(target.cell);
    return S_OK;
}

// Names and values follow the chart, so clients cannot set them.
HRESULT ChartAccessible::put_accName(VARIANT, BSTR) {
    return canvas_ != nullptr ? E_NOTIMPL : RPC_E_DISCONNECTED;
}

HRESULT ChartAccessible::put_accValue(VARIANT, BSTR) {
    return canvas_ != nullptr ? E_NOTIMPL : RPC_E_DISCONNECTED;
}

}  // namespace glyphgrid
