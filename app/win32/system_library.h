// Functions of the system's DLLs that the program looks up at run time: a DLL that only a
// screen reader's questions need is not loaded until one asks, and a function that older
// systems lack must not keep the program from starting on them.
#pragma once

#include <windows.h>

namespace glyphgrid {

// The DLL of that name from the system's folder (never one beside the program), loaded and
// kept: callers look each function up once. nullptr when it cannot be loaded.
HMODULE systemLibrary(const wchar_t* name);

// The function name of the system DLL library, or nullptr where the DLL or the function is
// missing.
template <typename Function>
Function* systemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = systemLibrary(library);
    const FARPROC found = module != nullptr ? ::GetProcAddress(module, name) : nullptr;
    // Through void (*)(), the one function type every other may be cast from.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

}  // namespace glyphgrid
