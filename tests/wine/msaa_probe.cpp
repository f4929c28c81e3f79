// msaa_probe MODE ...: an MSAA client of the running program, as a screen reader is one.
//   tree CELL    the canvas's object: a table of 256 cells with their names, roles and
//                descriptions, CELL (decimal) focused and selected, hit tests, and each cell's
//                location the rectangle of its outline, which CELL's is on the screen
//   navigate     accNavigate from every cell in each direction, and from the table
//   away CELL    with a window of the probe's own active: no cell has the focus, CELL is
//                still selected
//   copy CELL    does the cell's default action, which copies it
//   events SECS  prints every EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE and
//                EVENT_SYSTEM_ALERT of the program's windows as "focus|name|alert CLASS OBJECT
//                CHILD", an alert followed by its object's name (UTF-8), one a line, for SECS
//                seconds after printing "ready"
// Prints what failed and exits 1; 0 when all holds.
#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

// Raised by fail() and read when main ends: a failed check doesn't stop the run, so one run can
// report several faults and still exit 1.
int failures = 0;

// The value is printed in decimal, so cell 0xC1 shows as 193 and a failing HRESULT as a negative
// number.
void fail(const char* what, long value = 0) {
    std::printf("FAIL: %s (%ld)\n", what, value);
    ++failures;
}

// Wraps a child id the way IAccessible methods take it. Id 0, CHILDID_SELF, is the table itself,
// so a cell's id is its code plus one: 0x41 (65) is child 66.
VARIANT child(long id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Takes ownership of text and frees it, so the caller's pointer is dead afterwards. Null gives an
// empty string.
std::wstring take(BSTR text) {
    std::wstring value = text != nullptr ? std::wstring(text, ::SysStringLen(text)) : L"";
    ::SysFreeString(text);
    return value;
}

// Polls up to 100 times, 100 ms apart, so a program still starting has about ten seconds to show
// its canvas; null after that.
HWND findCanvas() {
    for (int tries = 0; tries < 100; ++tries) {
        if (HWND window = ::FindWindowW(L"GlyphgridWindow", nullptr)) {
            if (HWND canvas = ::FindWindowExW(window, nullptr, L"GlyphgridCanvas", nullptr)) {
                return canvas;
            }
        }
        ::Sleep(100);
    }
    return nullptr;
}

struct Cell {
    long code;
    const wchar_t* name;
    const wchar_t* description;
};

void checkOutlineOnScreen(IAccessible* table, long cell);

void checkTree(IAccessible* table, HWND canvas, long focused) {
    LONG count = 0;
    if (table->get_accChildCount(&count) != S_OK || count != 256) {
        fail("children", count);
    }
    VARIANT role;
    if (table->get_accRole(child(CHILDID_SELF), &role) != S_OK || role.lVal != ROLE_SYSTEM_TABLE) {
        fail("the canvas is no table", role.lVal);
    }
    BSTR text = nullptr;
    table->get_accName(child(CHILDID_SELF), &text);
    if (take(text) != L"CP866") {
        fail("the table's name");
    }
    const Cell cells[] = {
        {0xC1, L"\u2534 C1", L"BOX DRAWINGS LIGHT UP AND HORIZONTAL"},
        {0x01, L"\u263A 01", L"WHITE SMILING FACE"},
        {0x41, L"A 41", L"LATIN CAPITAL LETTER A"},
        {0x00, L"00", L"NULL"},
    };
    for (const Cell& cell : cells) {
        const VARIANT id = child(cell.code + 1);
        text = nullptr;
        table->get_accName(id, &text);
        if (take(text) != cell.name) {
            fail("a cell's name", cell.code);
        }
        text = nullptr;
        table->get_accDescription(id, &text);
        if (take(text) != cell.description) {
            fail("a cell's description", cell.code);
        }
        if (table->get_accRole(id, &role) != S_OK || role.lVal != ROLE_SYSTEM_CELL) {
            fail("a cell's role", cell.code);
        }
    }
    VARIANT focus;
    if (table->get_accFocus(&focus) != S_OK || focus.vt != VT_I4 || focus.lVal != focused + 1) {
        fail("the focused child", focus.vt == VT_I4 ? focus.lVal : -1);
    }
    VARIANT selection;
    if (table->get_accSelection(&selection) != S_OK || selection.vt != VT_I4 ||
        selection.lVal != focused + 1) {
        fail("the selected child", selection.vt == VT_I4 ? selection.lVal : -1);
    }
    VARIANT state;
    const long wanted = STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED;
    if (table->get_accState(child(focused + 1), &state) != S_OK ||
        (state.lVal & wanted) != wanted) {
        fail("the focused cell's state", state.lVal);
    }
    if (table->get_accState(child(0x80 + 1), &state) != S_OK || (state.lVal & wanted) != 0) {
        fail("another cell's state", state.lVal);
    }
    RECT client;
    ::GetClientRect(canvas, &client);
    const long scale = client.right / 264;
    if (scale < 1 || client.right != 264 * scale) {
        fail("the canvas's width", client.right);
    }
    for (const long code : {0x00L, 0x23L, 0xFFL, focused}) {
        // The pointer's cell is 16 pixels from 16c; its outline 4 pixels further right.
        POINT centre{(16 * (code % 16) + 8) * scale, (16 * (code / 16) + 8) * scale};
        ::ClientToScreen(canvas, &centre);
        VARIANT hit;
        if (table->accHitTest(centre.x, centre.y, &hit) != S_OK || hit.vt != VT_I4 ||
            hit.lVal != code + 1) {
            fail("a hit test", code);
        }
        LONG left = 0, top = 0, width = 0, height = 0;
        table->accLocation(&left, &top, &width, &height, child(code + 1));
        if (left != centre.x - 4 * scale || top != centre.y - 8 * scale || width != 16 * scale ||
            height != 16 * scale) {
            fail("a cell's location is not its outline's", code);
        }
    }
    checkOutlineOnScreen(table, focused);
}

// The outlined cell's location on the screen: red at its four corners, the blank chart pixel
// inside each corner and the one left of it not red.
void checkOutlineOnScreen(IAccessible* table, long cell) {
    LONG left = 0, top = 0, width = 0, height = 0;
    table->accLocation(&left, &top, &width, &height, child(cell + 1));
    const LONG scale = width / 16;
    const HDC screen = ::GetDC(nullptr);
    const auto red = [screen](LONG x, LONG y) {
        return ::GetPixel(screen, x, y) == RGB(255, 0, 0);
    };
    const LONG right = left + width - 1;
    const LONG bottom = top + height - 1;
    if (!red(left, top) || !red(right, top) || !red(left, bottom) || !red(right, bottom)) {
        fail("the outlined cell's location misses its outline", cell);
    }
    if (red(left + scale, top + scale) || red(right - scale, bottom - scale) ||
        red(left - 1, top + scale)) {
        fail("the outlined cell's location is not exactly its outline", cell);
    }
    ::ReleaseDC(nullptr, screen);
}

// One step as the arrow keys take it, none past an edge; NEXT and PREVIOUS in reading order,
// on across the rows' ends but not past the first or last cell. -1: none.
long expectedStep(long cell, LONG direction) {
    const long column = cell % 16;
    const long row = cell / 16;
    switch (direction) {
        case NAVDIR_LEFT:
            return column > 0 ? cell - 1 : -1;
        case NAVDIR_RIGHT:
            return column < 15 ? cell + 1 : -1;
        case NAVDIR_UP:
            return row > 0 ? cell - 16 : -1;
        case NAVDIR_DOWN:
            return row < 15 ? cell + 16 : -1;
        case NAVDIR_NEXT:
            return cell < 255 ? cell + 1 : -1;
        case NAVDIR_PREVIOUS:
            return cell > 0 ? cell - 1 : -1;
        default:
            return -1;
    }
}

// From start in direction: S_OK and the child, or S_FALSE and nothing.
bool navigatesTo(IAccessible* table, long start, LONG direction, long wanted) {
    VARIANT end;
    ::VariantInit(&end);
    const HRESULT result = table->accNavigate(direction, child(start), &end);
    if (wanted < 0) {
        return result == S_FALSE && end.vt == VT_EMPTY;
    }
    return result == S_OK && end.vt == VT_I4 && end.lVal == wanted;
}

void checkNavigation(IAccessible* table) {
    const struct {
        LONG direction;
        const char* name;
    } directions[] = {{NAVDIR_LEFT, "left"}, {NAVDIR_RIGHT, "right"},
                      {NAVDIR_UP, "up"},     {NAVDIR_DOWN, "down"},
                      {NAVDIR_NEXT, "next"}, {NAVDIR_PREVIOUS, "previous"}};
    for (long cell = 0; cell < 256; ++cell) {
        for (const auto& [direction, name] : directions) {
            const long step = expectedStep(cell, direction);
            if (!navigatesTo(table, cell + 1, direction, step < 0 ? -1 : step + 1)) {
                std::printf("FAIL: %s from cell %ld\n", name, cell);
                ++failures;
            }
        }
    }
    // The table's first and last child; a spatial step from the table itself leads nowhere.
    if (!navigatesTo(table, CHILDID_SELF, NAVDIR_FIRSTCHILD, 1) ||
        !navigatesTo(table, CHILDID_SELF, NAVDIR_LASTCHILD, 256) ||
        !navigatesTo(table, CHILDID_SELF, NAVDIR_RIGHT, -1)) {
        fail("navigation from the table");
    }
    VARIANT end;
    if (table->accNavigate(NAVDIR_NEXT, child(257), &end) != E_INVALIDARG) {
        fail("navigation from a child that does not exist");
    }
}

LRESULT CALLBACK probeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handles the probe's messages until done() holds; false if it did not within milliseconds.
template <typename Done>
bool pumpUntil(DWORD milliseconds, Done done) {
    const DWORD end = ::GetTickCount() + milliseconds;
    while (!done()) {
        if (::GetTickCount() >= end) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

void checkAway(IAccessible* table, long outlined) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = probeWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MsaaProbe";
    ::RegisterClassW(&windowClass);
    const HWND window =
        ::CreateWindowExW(0, L"MsaaProbe", L"MSAA probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                          200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::SetForegroundWindow(window);
    if (!pumpUntil(5000, [window] { return ::GetForegroundWindow() == window; })) {
        fail("the probe's window did not become the active one");
    }
    VARIANT focus;
    if (table->get_accFocus(&focus) != S_FALSE || focus.vt != VT_EMPTY) {
        fail("a cell has the focus while another window is active",
             focus.vt == VT_I4 ? focus.lVal : -1);
    }
    VARIANT state;
    for (const long id : {static_cast<long>(CHILDID_SELF), outlined + 1}) {
        if (table->get_accState(child(id), &state) != S_OK ||
            (state.lVal & STATE_SYSTEM_FOCUSED) != 0) {
            fail("focused while another window is active", id);
        }
    }
    if ((state.lVal & STATE_SYSTEM_SELECTED) == 0) {
        fail("the outlined cell is not selected while another window is active", state.lVal);
    }
    ::DestroyWindow(window);
}

void print(std::wstring_view text) {
    char bytes[256];
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             bytes, sizeof bytes, nullptr, nullptr);
    std::fwrite(bytes, 1, static_cast<std::size_t>(length), stdout);
}

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG id, DWORD, DWORD) {
    wchar_t name[64] = L"";
    ::GetClassNameW(hwnd, name, 64);
    if (std::wcsncmp(name, L"Glyphgrid", 9) != 0) {
        return;
    }
    const char* kind = event == EVENT_OBJECT_FOCUS   ? "focus"
                       : event == EVENT_SYSTEM_ALERT ? "alert"
                                                     : "name";
    std::printf("%s %ls %ld %ld", kind, name, object, id);
    if (event == EVENT_SYSTEM_ALERT) {
        IAccessible* alert = nullptr;
        VARIANT child;
        BSTR text = nullptr;
        if (::AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(id),
                                        &alert, &child) == S_OK) {
            alert->get_accName(child, &text);
            alert->Release();
        }
        std::printf(" ");
        print(take(text));
    }
    std::printf("\n");
    std::fflush(stdout);
}

int watchEvents(DWORD seconds) {
    ::CoInitialize(nullptr);
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE,
                                                 nullptr, onEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    const HWINEVENTHOOK alerts = ::SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr,
                                                   onEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr || alerts == nullptr) {
        fail("SetWinEventHook", static_cast<long>(::GetLastError()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    pumpUntil(seconds * 1000, [] { return false; });
    ::UnhookWinEvent(hook);
    ::UnhookWinEvent(alerts);
    ::CoUninitialize();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: msaa_probe tree|away|copy CELL | navigate - | events SECONDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const long value = std::strtol(argv[2], nullptr, 10);
    if (mode == "events") {
        return watchEvents(static_cast<DWORD>(value));
    }
    ::CoInitialize(nullptr);
    const HWND canvas = findCanvas();
    IAccessible* table = nullptr;
    HRESULT found = E_FAIL;
    if (canvas == nullptr) {
        fail("no chart window");
    } else if ((found = ::AccessibleObjectFromWindow(canvas, static_cast<DWORD>(OBJID_CLIENT),
                                                     __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&table))) != S_OK ||
               table == nullptr) {
        fail("no accessible object for the canvas", static_cast<long>(found));
    } else if (mode == "tree") {
        checkTree(table, canvas, value);
    } else if (mode == "navigate") {
        checkNavigation(table);
    } else if (mode == "away") {
        checkAway(table, value);
    } else if (mode == "copy") {
        if (table->accDoDefaultAction(child(value + 1)) != S_OK) {
            fail("the default action", value);
        }
    }
    if (table != nullptr) {
        table->Release();
    }
    ::CoUninitialize();
    return failures == 0 ? 0 : 1;
}
