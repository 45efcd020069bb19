// The terminate handler of quenlet.exe: it aborts, and does nothing else.
//
// A C++ program may choose its own terminate handler. libstdc++'s default one,
// declared in <exception>, writes the demangled type of the uncaught exception
// to standard error before it aborts; a GUI-subsystem exe has no standard
// error, and the demangler with the printf engine it uses is about 75 KB, a
// third of the exe. set_terminate would swap the handler only at run time,
// with the default one still linked: defining the default handler here keeps
// the library's out of the link. Nothing else of the runtime is replaced.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
