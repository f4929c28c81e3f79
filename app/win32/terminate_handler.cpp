// The program's own last words for an exception that nothing caught. The run-time's default
// handler names the exception's type, and its name demangler alone is a sixth of the program;
// a GUI program has no console to show that name on anyway. Linked into the program itself,
// so that it stands in for the run-time's handler of the same name.
#include <cstdlib>

#include "app/error_line.h"

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    glyphgrid::writeErrorLine("glyphgrid: ended by an error that nothing handled");
    std::abort();
}

}  // namespace __gnu_cxx
