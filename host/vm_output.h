// What the Java VM's hooks need from the platform: the VM's text formatted by
// its own C runtime's rules and written to the stream it names, and the
// process ended at once. Plain functions, called from the hooks on any thread
// with no host object at hand; none of them allocates or takes a lock, except
// `print`, which is the VM's own vfprintf.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace quenlet {

struct VmOutput {
  // Formats as the VM's C runtime's vsnprintf does: returns the whole text's
  // length, which may be size or more (the buffer then holds its start,
  // terminated); negative on an encoding error. Null when the VM's C runtime
  // is not known: the launcher then gives the VM no vfprintf hook.
  int (*format)(char* buffer, std::size_t size, const char* format, std::va_list args);
  // Writes the bytes to stream when it is the VM's standard output or error,
  // as the VM's C runtime would, and returns 1 (also when the write failed,
  // as the VM's own would have); 0 for any other stream.
  int (*write)(std::FILE* stream, const char* bytes, std::size_t size);
  // The VM's C runtime's own vfprintf, for a text that `write` did not take.
  int (*print)(std::FILE* stream, const char* format, std::va_list args);
  // Ends the process with status at once: no exit handlers, no crash report,
  // no core dump.
  void (*end)(int status);
};

}  // namespace quenlet
