#include "host/posix/vm_output.h"

#include <unistd.h>

#include <cerrno>

namespace quenlet {
namespace {

int Format(char* buffer, std::size_t size, const char* format, std::va_list args) {
  return std::vsnprintf(buffer, size, format, args);
}

// Standard output and error go straight to their descriptors: write(2) takes
// no lock and allocates nothing, where stdio may do both.
int Write(std::FILE* stream, const char* bytes, std::size_t size) {
  int fd = stream == stdout ? STDOUT_FILENO : stream == stderr ? STDERR_FILENO : -1;
  if (fd < 0) return 0;
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 1;
}

int Print(std::FILE* stream, const char* format, std::va_list args) { return std::vfprintf(stream, format, args); }

void End(int status) { _exit(status); }

constexpr VmOutput kPosixVmOutput = {Format, Write, Print, End};

}  // namespace

const VmOutput& PosixVmOutput() { return kPosixVmOutput; }

}  // namespace quenlet
