// The terminate handler of quenlet.exe: it aborts, and does nothing else.
//
// A C++ program may choose its own terminate handler. The C++ runtimes'
// default ones write the demangled type of an uncaught exception to standard
// error before they abort; a GUI-subsystem exe has no standard error, and the
// demangler with what it uses is a third of the exe. set_terminate would swap
// the handler only at run time, with the default one still linked, so the
// default's demangler is kept out of the link here instead. Nothing else of
// the runtime is replaced.
#include <cstdlib>
#include <exception>

#if defined(_LIBCPP_VERSION)
// libc++abi (the ARM64 build): its default handler is not replaceable by
// name, and it is the only user of the demangler. This demangler reports
// that it could not allocate (status -1), an outcome every caller of the
// Itanium ABI's __cxa_demangle must handle: the handler then names the
// exception's type by its mangled name before it aborts.
extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
  if (status != nullptr) *status = -1;
  return nullptr;
}
#else
// libstdc++ (mingw-w64): the default handler is __verbose_terminate_handler,
// declared in <exception>; defining it keeps the library's out of the link.
namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
#endif
