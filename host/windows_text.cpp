/*
 * Converts UTF-16 text from Windows into UTF-8, and into ANSI paths that name the same files,
 * using std::wstring buffers. ToExactAnsi refuses any conversion the code page cannot make
 * exactly. ToAnsiPath and GetModuleFileNameAnsi build on it and fall back to 8.3 short names from
 * GetShortPathNameW when it fails.
 */
#include "host/windows_text.h"

#include <windows.h>

#include <climits>
#include <cwchar>

#include "host/host_services.h"

namespace quenlet {
namespace {

// The longest path the wide calls give (\\?\ paths included).
constexpr DWORD kMaxWidePath = 32768;

// UTF-8 as the ANSI code page (a system set to "use Unicode UTF-8") holds
// every character; there the conversion takes no best-fit flag and reports
// no default character, but refuses a lone surrogate.
int ToAnsi(const wchar_t* text, int length, char* out, int outSize, BOOL* usedDefault) {
  // Under a UTF-8 code page usedDefault is not passed, so it keeps the FALSE its caller set.
  if (GetACP() == CP_UTF8) return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out, outSize, nullptr, nullptr);
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, out, outSize, nullptr, usedDefault);
}

}  // namespace

std::string WideToUtf8(const wchar_t* text, size_t length) {
  std::string utf8;
  // Empty or overlong input returns an empty string.
  if (length == 0 || length > static_cast<size_t>(INT_MAX / 3)) return utf8;
  int count = static_cast<int>(length);
  int needed = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return utf8;
  utf8.resize(static_cast<size_t>(needed));
  int written = WideCharToMultiByte(CP_UTF8, 0, text, count, &utf8[0], needed, nullptr, nullptr);
  utf8.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return utf8;
}

std::wstring AnsiToWide(const char* text) {
  std::wstring wide;
  int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // needed includes the terminator: 1 means empty input and 0 a failure.
  if (needed <= 1) return wide;
  wide.resize(static_cast<size_t>(needed));
  int written = MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], needed);
  // The count written includes the terminator, which the wstring does not keep: "abc" gives 4
  // written and a size of 3.
  wide.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
  return wide;
}

int ToExactAnsi(const wchar_t* text, size_t length, std::string* ansi) {
  ansi->clear();
  if (length == 0) return 1;
  if (length > static_cast<size_t>(INT_MAX / 4)) return 0;
  int count = static_cast<int>(length);
  BOOL usedDefault = FALSE;
  int needed = ToAnsi(text, count, nullptr, 0, &usedDefault);
  // A default character stands for a letter the code page lacks, so the bytes would name another
  // file.
  if (needed <= 0 || usedDefault) return 0;
  ansi->resize(static_cast<size_t>(needed));
  if (ToAnsi(text, count, &(*ansi)[0], needed, &usedDefault) != needed || usedDefault) {
    ansi->clear();
    return 0;
  }
  return 1;
}

int ToAnsiPath(const std::wstring& path, std::string* ansi) {
  if (ToExactAnsi(path.c_str(), path.size(), ansi)) return 1;
  std::wstring shortPath(kMaxWidePath, L'\0');
  // A return of kMaxWidePath or more is the size needed for a longer buffer; 0 is a failure such
  // as a missing file. Both give 0.
  DWORD length = GetShortPathNameW(path.c_str(), &shortPath[0], kMaxWidePath);
  if (length == 0 || length >= kMaxWidePath) return 0;
  return ToExactAnsi(shortPath.c_str(), length, ansi);
}

int ToAnsiFileName(const wchar_t* name, const wchar_t* alternate, std::string* ansi) {
  if (ToExactAnsi(name, std::wcslen(name), ansi) && ansi->size() < kMaxPath) return 1;
  size_t alternateLength = std::wcslen(alternate);
  return alternateLength > 0 && ToExactAnsi(alternate, alternateLength, ansi) && ansi->size() < kMaxPath;
}

int GetModuleFileNameAnsi(std::string* path) {
  path->clear();
  std::wstring wide(kMaxWidePath, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, &wide[0], kMaxWidePath);
  if (length == 0 || length >= kMaxWidePath) return 0;
  // Trimmed to the real length, so rfind searches only the path and not the zero padding.
  wide.resize(length);
  size_t last = wide.rfind(L'\\');
  if (last == std::wstring::npos) return 0;

  std::string folder;
  // The folder is converted apart from the name, so it takes its short form only when it needs
  // one.
  if (!ToAnsiPath(wide.substr(0, last), &folder)) return 0;
  std::string name;
  // The name is the length - last - 1 units after the separator: for C:\a\b.exe, length is 10,
  // last is 4 and the name b.exe has 5 units.
  if (!ToExactAnsi(wide.c_str() + last + 1, length - last - 1, &name)) {
    // The file's short name is the last element of the short form of its path.
    std::wstring shortPath(kMaxWidePath, L'\0');
    DWORD shortLength = GetShortPathNameW(wide.c_str(), &shortPath[0], kMaxWidePath);
    if (shortLength == 0 || shortLength >= kMaxWidePath) return 0;
    shortPath.resize(shortLength);
    // The last element of the short form is the file's short name.
    size_t shortLast = shortPath.rfind(L'\\');
    if (shortLast == std::wstring::npos) return 0;
    if (!ToExactAnsi(shortPath.c_str() + shortLast + 1, shortLength - shortLast - 1, &name)) return 0;
  }
  *path = folder + '\\' + name;
  return 1;
}

}  // namespace quenlet
