/*
 * Finds the home folder of the index-th Java runtime reachable through the absolute entries of a
 * PATH value. Each entry is scanned in order, and JavaHomeIn resolves the `java` there through
 * realpath. It keeps only an executable regular file sitting in a folder named bin, and answers
 * with that folder's parent. The result is returned through the caller's buffer, and optionally
 * the PATH entry that supplied it.
 */
#include "host/posix/java_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace quenlet {
namespace {

// The home of the `java` in folder, or empty when there is none: the command
// resolved through every link must be an executable file in a folder named bin.
std::string JavaHomeIn(const std::string& folder) {
  // realpath allocates the result with malloc when given null, hence the free right after copying
  // it.
  char* resolved = realpath((folder + "/java").c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string command = resolved;
  std::free(resolved);
  struct stat info;
  if (stat(command.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(command.c_str(), X_OK) != 0) {
    return std::string();
  }
  // The resolved command always contains a slash, so this strips the file name:
  // /usr/lib/jvm/x/bin/java gives /usr/lib/jvm/x/bin.
  std::string bin = command.substr(0, command.rfind('/'));
  size_t above = bin.rfind('/');
  if (above == std::string::npos || bin.compare(above + 1, std::string::npos, "bin") != 0) return std::string();
  // A command resolved to /bin/java has its bin at position 0, so its home is the root; otherwise
  // /usr/lib/jvm/x/bin yields /usr/lib/jvm/x.
  return above == 0 ? std::string("/") : bin.substr(0, above);
}

}  // namespace

std::uint32_t FindSystemJavaHome(const char* searchPath, std::uint32_t index, char* buffer, std::uint32_t size,
                                 std::string* origin) {
  std::string home;
  std::string entryFound;
  std::uint32_t seen = 0;
  // Relative and empty entries, such as the empty one between "::", are stepped over without a
  // lookup.
  for (const char* entry = searchPath != nullptr ? searchPath : ""; home.empty() && *entry != '\0';) {
    const char* end = std::strchr(entry, ':');
    if (end == nullptr) end = entry + std::strlen(entry);
    if (*entry == '/') {
      std::string found = JavaHomeIn(std::string(entry, end));
      // Only entries with a usable home are counted: with PATH /usr/bin:/opt/jdk/bin and java in
      // both, index 1 picks /opt/jdk/bin's home.
      if (!found.empty() && seen++ == index) {
        home = found;
        entryFound.assign(entry, end);
      }
    }
    entry = *end == ':' ? end + 1 : end;
  }
  if (home.empty()) return 0;
  if (origin != nullptr) *origin = entryFound;
  // Too small a buffer gets nothing and the size needed with the terminator, though origin is
  // already set.
  if (home.size() >= size) return static_cast<std::uint32_t>(home.size() + 1);
  std::memcpy(buffer, home.c_str(), home.size() + 1);
  return static_cast<std::uint32_t>(home.size());
}

}  // namespace quenlet
