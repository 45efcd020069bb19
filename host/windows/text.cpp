/*
 * Converts between the UTF-16 text that Windows keeps and the UTF-8 and ANSI strings the
 * launcher's logic takes. ToExactAnsi is the strict core: it fails rather than let the code page
 * substitute a letter. ToAnsiPath, ToAnsiPathKeepingQuotes and GetModuleFileNameAnsi build on it.
 * When a long form has no exact ANSI spelling, they fall back to the 8.3 short form from
 * GetShortForm.
 */
#include "host/windows/text.h"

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
  if (GetACP() == CP_UTF8) {
    // Here usedDefault is not passed, so it keeps the FALSE its caller set, and only the return
    // value signals a refusal.
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out, outSize, nullptr, nullptr);
  }
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, length, out, outSize, nullptr, usedDefault);
}

}  // namespace

std::string WideToUtf8(const wchar_t* text, size_t length) {
  std::string utf8;
  // The bound keeps length and the UTF-8 size, at most three bytes per unit, inside int range;
  // empty input gives an empty string.
  if (length == 0 || length > static_cast<size_t>(INT_MAX / 3)) return utf8;
  int count = static_cast<int>(length);
  int needed = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return utf8;
  utf8.resize(static_cast<size_t>(needed));
  int written = WideCharToMultiByte(CP_UTF8, 0, text, count, &utf8[0], needed, nullptr, nullptr);
  utf8.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return utf8;
}

std::vector<wchar_t> AnsiToWide(const char* text) {
  // Starts as one zero unit, so every failure still returns a terminated string.
  std::vector<wchar_t> wide(1, L'\0');
  int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // needed counts the terminator, so 1 means empty input and 0 a failed conversion.
  if (needed <= 1) return wide;
  wide.resize(static_cast<size_t>(needed));
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed) != needed) wide.assign(1, L'\0');
  return wide;
}

int ToExactAnsi(const wchar_t* text, size_t length, std::string* ansi) {
  ansi->clear();
  if (length == 0) return 1;
  if (length > static_cast<size_t>(INT_MAX / 4)) return 0;
  int count = static_cast<int>(length);
  BOOL usedDefault = FALSE;
  int needed = ToAnsi(text, count, nullptr, 0, &usedDefault);
  // A default character stands for a letter the code page lacks, and the bytes would then name a
  // different file.
  if (needed <= 0 || usedDefault) return 0;
  ansi->resize(static_cast<size_t>(needed));
  // The length is explicit, so no terminator is converted; the string's own size holds the result.
  if (ToAnsi(text, count, &(*ansi)[0], needed, &usedDefault) != needed || usedDefault) {
    ansi->clear();
    return 0;
  }
  return 1;
}

// The short form of a path, in shortPath (kMaxWidePath units); its length,
// or 0 when there is none.
DWORD GetShortForm(const wchar_t* path, std::vector<wchar_t>* shortPath) {
  shortPath->assign(kMaxWidePath, L'\0');
  DWORD length = GetShortPathNameW(path, shortPath->data(), kMaxWidePath);
  // GetShortPathNameW returns the size it needs when the buffer is too small, and 0 on failure
  // such as a missing file; both come out as 0.
  return length < kMaxWidePath ? length : 0;
}

int ToAnsiPath(const wchar_t* path, std::string* ansi) {
  // The exact form needs no disk access and keeps long names, so it is tried first.
  if (ToExactAnsi(path, std::wcslen(path), ansi)) return 1;
  std::vector<wchar_t> shortPath;
  DWORD length = GetShortForm(path, &shortPath);
  return length > 0 && ToExactAnsi(shortPath.data(), length, ansi);
}

int ToAnsiPathKeepingQuotes(std::vector<wchar_t>* text, std::string* ansi) {
  if (ToAnsiPath(text->data(), ansi)) return 1;
  size_t length = std::wcslen(text->data());
  // A quoted path needs at least three units: two quotes around a nonempty path.
  if (length < 3 || (*text)[0] != L'"' || (*text)[length - 1] != L'"') return 0;
  (*text)[length - 1] = L'\0';
  int converted = ToAnsiPath(text->data() + 1, ansi);
  (*text)[length - 1] = L'"';
  if (!converted) return 0;
  *ansi = '"' + *ansi + '"';
  return 1;
}

int ToAnsiFileName(const wchar_t* name, const wchar_t* alternate, std::string* ansi) {
  // The size must stay below kMaxPath so the name and its terminator fit a path buffer.
  if (ToExactAnsi(name, std::wcslen(name), ansi) && ansi->size() < kMaxPath) return 1;
  size_t alternateLength = std::wcslen(alternate);
  return alternateLength > 0 && ToExactAnsi(alternate, alternateLength, ansi) && ansi->size() < kMaxPath;
}

std::vector<wchar_t> GetEnvironmentWide(const wchar_t* name) {
  std::vector<wchar_t> value;
  DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed <= 1) return value;
  value.assign(needed, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  if (length == 0 || length >= needed) value.clear();
  return value;
}

int GetModuleFileNameAnsi(std::string* path) {
  path->clear();
  std::vector<wchar_t> wide(kMaxWidePath, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, wide.data(), kMaxWidePath);
  // A length equal to the buffer means the name was cut short.
  if (length == 0 || length >= kMaxWidePath) return 0;
  wchar_t* last = std::wcsrchr(wide.data(), L'\\');
  if (last == nullptr) return 0;

  std::string name;
  // The file name is judged alone, so a name with an unmapped letter takes its short name while
  // the folder may keep its long form.
  if (!ToExactAnsi(last + 1, std::wcslen(last + 1), &name)) {
    // The file's short name is the last element of the short form of its path.
    std::vector<wchar_t> shortPath;
    if (GetShortForm(wide.data(), &shortPath) == 0) return 0;
    const wchar_t* shortLast = std::wcsrchr(shortPath.data(), L'\\');
    if (shortLast == nullptr || !ToExactAnsi(shortLast + 1, std::wcslen(shortLast + 1), &name)) return 0;
  }
  *last = L'\0';  // the folder, judged by itself
  std::string folder;
  if (!ToAnsiPath(wide.data(), &folder)) return 0;
  *path = folder + '\\' + name;
  return 1;
}

}  // namespace quenlet
