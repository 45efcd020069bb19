#include "host/windows/java_path.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "host/windows/final_path.h"
#include "host/windows/text.h"

namespace quenlet {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A drive path (C:\...) or a UNC path (\\server\share\...): a relative entry
// would make the current folder provide a runtime.
bool IsAbsolute(const wchar_t* entry, size_t length) {
  if (length >= 3 && entry[1] == L':' && IsSeparator(entry[2])) {
    return (entry[0] >= L'A' && entry[0] <= L'Z') || (entry[0] >= L'a' && entry[0] <= L'z');
  }
  return length >= 2 && IsSeparator(entry[0]) && IsSeparator(entry[1]);
}

// The final path of folder\java.exe, every link and junction on the way
// resolved; empty when there is no such file.
std::vector<wchar_t> FinalJavaPath(const wchar_t* folder, size_t length) {
  std::vector<wchar_t> path(folder, folder + length);
  if (!IsSeparator(path.back())) path.push_back(L'\\');
  static const wchar_t kJava[] = L"java.exe";
  path.insert(path.end(), kJava, kJava + sizeof kJava / sizeof kJava[0]);  // with its terminator
  bool isFolder = false;
  std::vector<wchar_t> final = GetFinalPath(path.data(), &isFolder);
  if (isFolder) final.clear();
  return final;
}

// Cuts a terminated path at its last separator; false when it has none.
bool CutLastElement(std::vector<wchar_t>* path, const wchar_t** last) {
  wchar_t* separator = std::wcsrchr(path->data(), L'\\');
  if (separator == nullptr) return false;
  *separator = L'\0';
  *last = separator + 1;
  return true;
}

// The home of the java.exe at path: the folder above its bin; false when the
// command is not in a folder named bin.
bool HomeOfJava(std::vector<wchar_t>* path) {
  const wchar_t* name = nullptr;
  if (!CutLastElement(path, &name) || !CutLastElement(path, &name)) return false;
  return (name[0] == L'b' || name[0] == L'B') && (name[1] == L'i' || name[1] == L'I') &&
         (name[2] == L'n' || name[2] == L'N') && name[3] == L'\0';
}

}  // namespace

std::uint32_t FindPathJavaHome(std::uint32_t index, char* buffer, std::uint32_t size, std::string* origin) {
  std::vector<wchar_t> path = GetEnvironmentWide(L"PATH");
  std::uint32_t seen = 0;
  for (size_t start = 0; start < path.size() && path[start] != L'\0';) {
    size_t end = start;
    while (path[end] != L';' && path[end] != L'\0') ++end;
    size_t next = path[end] == L';' ? end + 1 : end;
    // An entry may stand in double quotes, as in a console's PATH.
    size_t first = start;
    size_t last = end;
    if (last - first >= 2 && path[first] == L'"' && path[last - 1] == L'"') {
      ++first;
      --last;
    }
    if (!IsAbsolute(path.data() + first, last - first)) {
      start = next;
      continue;
    }
    std::vector<wchar_t> home = FinalJavaPath(path.data() + first, last - first);
    std::string ansi;
    if (!home.empty() && HomeOfJava(&home) && ToAnsiPath(home.data(), &ansi) && seen++ == index) {
      path[last] = L'\0';
      if (!ToAnsiPath(path.data() + first, origin)) *origin = WideToUtf8(path.data() + first, last - first);
      if (ansi.size() >= size) return static_cast<std::uint32_t>(ansi.size() + 1);
      std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
      return static_cast<std::uint32_t>(ansi.size());
    }
    start = next;
  }
  return 0;
}

}  // namespace quenlet
