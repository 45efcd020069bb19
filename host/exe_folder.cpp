/*
 * Gets the launcher's folder by cutting its module file name at the last separator, walking
 * double-byte characters whole so that a trail byte is never taken for one.
 */
#include "host/exe_folder.h"

#include <cstring>

namespace quenlet {

int GetExeFolder(HostServices& host, char* folder) {
  std::uint32_t length = host.GetModuleFileNameA(folder, kMaxPath);
  // A length of kMaxPath or more means the name was truncated.
  if (length == 0 || length >= kMaxPath || std::memchr(folder, '\0', kMaxPath) == nullptr) {
    folder[0] = '\0';
    return 0;
  }
  const char* last = FindLastSeparator(host, folder);
  if (last == nullptr) {
    folder[0] = '\0';
    return 0;
  }
  folder[last - folder] = '\0';
  return 1;
}

const char* FindLastSeparator(HostServices& host, const char* path) {
  char separator = host.Conventions().separator;
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == separator) {
      last = p;
    } else if (p[1] != '\0' && host.IsDBCSLeadByte(static_cast<unsigned char>(*p)) != 0) {
      ++p;  // the trail byte goes with its lead byte
    }
  }
  return last;
}

}  // namespace quenlet
