// The C++ library's throw helpers in quenlet.exe: each aborts, as the
// exception it would throw does, since nothing in the exe catches one.
//
// libstdc++ raises the exceptions of its containers and strings (length_error
// from a string that would outgrow its maximum, bad_alloc, ...) through the
// std::__throw_* functions of one library object. That object brings the
// exception classes, which bring the library's copy-on-write string and
// random_device with them: a fifth of the 32-bit exe. The launcher's code is
// built without exceptions and catches none, so any of them ends the process
// through the terminate handler, which aborts (terminate_handler.cpp); these
// definitions abort at once, and keep that object out of the link.
#include <cstdlib>

#if !defined(_LIBCPP_VERSION)

namespace std {

void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }

}  // namespace std
#endif
