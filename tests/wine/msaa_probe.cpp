// msaa_probe MODE ...: an MSAA client of the running program, as a screen reader is one.
//   tree CELL    the canvas's object: a table of 256 cells with their names, roles and
//                descriptions, CELL (decimal) focused and selected, hit tests and locations
//   copy CELL    does the cell's default action, which copies it
//   events SECS  prints every EVENT_OBJECT_FOCUS and EVENT_OBJECT_NAMECHANGE of the program's
//                windows as "focus|name CLASS OBJECT CHILD", one a line, for SECS seconds
//                after printing "ready"
// Prints what failed and exits 1; 0 when all holds.
#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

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

// focused is a cell code, not a child id. It must not be 128, because cell 0x80 serves below as
// the one without focus or selection.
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
        {0xC1, L"\u2534 C1", L"BOX DRAWINGS LIGHT UP AND HORIZONTAL, $C1/193"},
        {0x01, L"\u263A 01", L"WHITE SMILING FACE, $01/1"},
        {0x41, L"A 41", L"LATIN CAPITAL LETTER A, $41/65"},
        {0x00, L"00", L"NULL, $00/0"},
    };
    for (const Cell& cell : cells) {
        const VARIANT id = child(cell.code + 1);
        // take() freed the previous string; without the reset, a call that fails without setting
        // text would have it freed twice.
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
    // Both bits must be set; other state bits are allowed.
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
    // The client area counts as 264 units wide and the division drops any remainder: 528 pixels
    // give a scale of 2.
    const long scale = client.right / 264;
    for (const long code : {0x00L, 0x23L, 0xFFL}) {
        // Cells are 16 units square, 16 to a row. Code 0x23 is column 3, row 2, so its centre at
        // scale 1 is (56, 40). It is converted because MSAA hit tests and locations use screen
        // coordinates.
        POINT centre{(16 * (code % 16) + 8) * scale, (16 * (code / 16) + 8) * scale};
        ::ClientToScreen(canvas, &centre);
        VARIANT hit;
        if (table->accHitTest(centre.x, centre.y, &hit) != S_OK || hit.vt != VT_I4 ||
            hit.lVal != code + 1) {
            fail("a hit test", code);
        }
        // Zeros make a call that fills nothing in fail the size comparison.
        LONG left = 0, top = 0, width = 0, height = 0;
        table->accLocation(&left, &top, &width, &height, child(code + 1));
        if (left != centre.x - 8 * scale || top != centre.y - 8 * scale || width != 16 * scale ||
            height != 16 * scale) {
            fail("a cell's location", code);
        }
    }
}

// The hook covers the whole desktop, so windows of other programs are dropped by their class
// prefix.
void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG id, DWORD, DWORD) {
    wchar_t name[64] = L"";
    ::GetClassNameW(hwnd, name, 64);
    if (std::wcsncmp(name, L"Glyphgrid", 9) == 0) {
        std::printf("%s %ls %ld %ld\n", event == EVENT_OBJECT_FOCUS ? "focus" : "name", name,
                    object, id);
        // Output to a pipe is buffered; without the flush a reader would not see the line as it
        // happens.
        std::fflush(stdout);
    }
}

// An out-of-context hook delivers its events to the thread that set it, and only while that thread
// handles messages, hence the loop.
int watchEvents(DWORD seconds) {
    const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE,
                                                 nullptr, onEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        fail("SetWinEventHook", static_cast<long>(::GetLastError()));
        return 1;
    }
    // Printed once the hook is set, so that whoever waits for this line loses no event it then
    // causes.
    std::printf("ready\n");
    std::fflush(stdout);
    const DWORD end = ::GetTickCount() + seconds * 1000;
    // Each wait lasts at most 50 ms, so the deadline is noticed even when no message comes.
    while (::GetTickCount() < end) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
    ::UnhookWinEvent(hook);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: msaa_probe tree|copy CELL | events SECONDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const long value = std::strtol(argv[2], nullptr, 10);
    // Handled before the search for the canvas, so watching can begin before the program has a
    // window.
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
    } else if (mode == "copy") {
        // Checks only that the action reports success; the clipboard is not read here.
        if (table->accDoDefaultAction(child(value + 1)) != S_OK) {
            fail("the default action", value);
        }
    }
    // The object must be released before COM is shut down.
    if (table != nullptr) {
        table->Release();
    }
    ::CoUninitialize();
    return failures == 0 ? 0 : 1;
}
