// The host services on Windows: each operation is the Win32 call of the same
// name. Names come from the wide forms, which keep every character, and reach
// the logic as ANSI paths that name real files (host/windows/text.h); the
// command line reaches it as UTF-8.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/text_decoding.h"
#include "host/windows/final_path.h"
#include "host/windows/java_path.h"
#include "host/windows/registry_value.h"
#include "host/windows/text.h"
#include "host/windows/vm_output.h"

namespace quenlet {
namespace {

// The interface's char16_t buffers are filled with the same units the wide Win32 calls use.
static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 units are WCHARs on Windows");

// RegKey and SearchHandle carry the Win32 handle values themselves, converted back and forth by
// reinterpret_cast.
HKEY ToKey(RegKey key) { return reinterpret_cast<HKEY>(key); }
HANDLE ToHandle(SearchHandle search) { return reinterpret_cast<HANDLE>(search); }

// Fills data from a search result; 0 when the entry has no ANSI name that
// names it (the caller then passes it over).
int TakeFindData(const WIN32_FIND_DATAW& found, FindData* data) {
  std::string name;
  // An entry whose name has no ANSI form leaves data untouched, so the search can move on to the
  // next entry.
  if (!ToAnsiFileName(found.cFileName, found.cAlternateFileName, &name)) return 0;
  data->dwFileAttributes = found.dwFileAttributes;
  std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
  return 1;
}

// A result in a caller's buffer with the A calls' conventions: the length
// stored, or truncated and terminated with the size returned.
std::uint32_t CopyTruncated(const std::string& text, char* buffer, std::uint32_t size) {
  // With size 0 nothing is written. For "abc", size 4 stores all of it and returns 3, while size 3
  // stores "ab" and returns 3.
  if (size == 0) return 0;
  if (text.size() < size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<std::uint32_t>(text.size());
  }
  std::memcpy(buffer, text.data(), size - 1);
  buffer[size - 1] = '\0';
  return size;
}

// Implements HostServices over Win32, translating between the logic's ANSI names and the wide
// calls. It keeps the last LoadLibrary error and a cached UTF-8 command line.
class WindowsHost final : public HostServices {
 public:
#if defined(_M_ARM64) || defined(__aarch64__)
  // ARM64 is tested first since _WIN64 is defined there as well.
  const PathConventions& Conventions() const override { return kWinArm64Conventions; }
#elif defined(_WIN64)
  const PathConventions& Conventions() const override { return kWin64Conventions; }
#else
  const PathConventions& Conventions() const override { return kWin32Conventions; }
#endif

  std::uint32_t GetModuleFileNameA(char* buffer, std::uint32_t size) override {
    std::string path;
    // On failure the caller's buffer still reads as an empty string when it has room.
    if (!GetModuleFileNameAnsi(&path)) {
      if (size > 0) buffer[0] = '\0';
      return 0;
    }
    return CopyTruncated(path, buffer, size);
  }

  long RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, std::uint32_t access,
                     RegKey* result) override {
    HKEY opened = nullptr;
    LONG status = ::RegOpenKeyExA(ToKey(key), subKey, options, access, &opened);
    // *result is written only on success, so a failed open leaves the caller's key as it was.
    if (status == ERROR_SUCCESS) *result = reinterpret_cast<RegKey>(opened);
    return status;
  }

  long RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                        std::uint32_t* size) override {
    DWORD valueType = 0;
    // The caller's size goes in and the system's count comes back whatever the status, so on
    // ERROR_MORE_DATA the caller learns the size needed.
    DWORD count = size != nullptr ? *size : 0;
    LONG status = ::RegQueryValueExA(ToKey(key), valueName, nullptr, type != nullptr ? &valueType : nullptr, data,
                                     size != nullptr ? &count : nullptr);
    if (type != nullptr) *type = valueType;
    if (size != nullptr) *size = count;
    return status;
  }

  long RegQueryPathValue(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                         std::uint32_t* size) override {
    return QueryPathValue(ToKey(key), valueName, type, data, size);
  }

  long RegCloseKey(RegKey key) override { return ::RegCloseKey(ToKey(key)); }

  long RegEnumKeyExA(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) override {
    // *size is in and out: the buffer's capacity on entry, the name's length only after a success.
    DWORD count = *size;
    LONG status = ::RegEnumKeyExA(ToKey(key), index, name, &count, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) *size = count;
    return status;
  }

  SearchHandle FindFirstFileA(const char* pattern, FindData* data) override {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(AnsiToWide(pattern).data(), &found);
    if (search == INVALID_HANDLE_VALUE) return kInvalidSearch;
    // When the first entry has no usable name, the next usable one fills data; the handle is kept
    // only if some entry did.
    if (TakeFindData(found, data) || FindNextFileA(reinterpret_cast<SearchHandle>(search), data)) {
      return reinterpret_cast<SearchHandle>(search);
    }
    ::FindClose(search);  // no entry with a usable name
    return kInvalidSearch;
  }

  int FindNextFileA(SearchHandle search, FindData* data) override {
    WIN32_FIND_DATAW found;
    // Unusable names are skipped; 0 means the search ended or failed.
    while (::FindNextFileW(ToHandle(search), &found)) {
      if (TakeFindData(found, data)) return 1;
    }
    return 0;
  }

  int FindClose(SearchHandle search) override { return ::FindClose(ToHandle(search)); }

  std::uint32_t GetEnvironmentVariableA(const char* name, char* buffer, std::uint32_t size) override {
    std::vector<wchar_t> value = GetEnvironmentWide(AnsiToWide(name).data());
    // An unset variable and a value with no ANSI path form both give 0.
    if (value.empty()) return 0;
    std::string ansi;
    if (!ToAnsiPathKeepingQuotes(&value, &ansi)) return 0;
    // As the A call: a value of 4 characters with size 4 returns 5 and leaves the buffer
    // untouched, which Trace's constructor uses to read a long value again.
    if (ansi.size() >= size) return static_cast<std::uint32_t>(ansi.size() + 1);
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return static_cast<std::uint32_t>(ansi.size());
  }

  std::uint32_t ReadFileBytes(const char* path, std::uint32_t offset, unsigned char* buffer,
                              std::uint32_t size) override {
    HANDLE file = ::CreateFileW(AnsiToWide(path).data(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    // The offset in OVERLAPPED sets where the read starts on this synchronous handle, without a
    // seek.
    OVERLAPPED at = {};
    at.Offset = offset;
    DWORD got = 0;
    if (!::ReadFile(file, buffer, size, &got, &at)) got = 0;
    ::CloseHandle(file);
    // 0 means the open or read failed, or the offset was at or past the file's end.
    return got;
  }

  int CreateDirectoryA(const char* path) override { return ::CreateDirectoryA(path, nullptr); }

  int SetDllDirectoryA(const char* path) override { return ::SetDllDirectoryA(path); }

  Module LoadLibraryA(const char* path) override {
    HMODULE module = ::LoadLibraryA(path);
    // Only a failure is recorded, so LoadLibraryError describes the most recent failed load.
    if (module == nullptr) load_error_ = ::GetLastError();
    return module;
  }

  std::string LoadLibraryError() override {
    return "error " + std::to_string(static_cast<unsigned long>(load_error_));
  }

  ProcAddress GetProcAddress(Module module, const char* name) override {
    return reinterpret_cast<ProcAddress>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }

  const VmOutput& PrepareVmOutput(Module runtime) override {
    return PrepareWindowsVmOutput(static_cast<HMODULE>(runtime));
  }

  int MessageBoxA(const char* text, const char* caption, std::uint32_t type) override {
    return ::MessageBoxA(nullptr, text, caption, type);
  }

  // Arguments come from the UTF-8 command line; decoded by the same strict
  // decoder on every build.
  int MultiByteToWideChar(const char* bytes, int length, char16_t* wide, int wideSize) override {
    // Only a positive byte count is decoded; zero or a negative length gives 0 units.
    if (length <= 0) return 0;
    return CopyWideResult(DecodeUtf8(bytes, static_cast<size_t>(length)), wide, wideSize);
  }

  std::uint32_t GetSystemJavaHome(std::uint32_t index, char* buffer, std::uint32_t size,
                                  std::string* origin) override {
    return FindPathJavaHome(index, buffer, size, origin);
  }

  std::uint32_t GetFinalPathNameA(const char* path, char* buffer, std::uint32_t size) override {
    // A missing entry and a final path with no ANSI form both give 0; otherwise the result follows
    // the same buffer rules as GetEnvironmentVariableA.
    std::vector<wchar_t> final = GetFinalPath(AnsiToWide(path).data(), nullptr);
    std::string ansi;
    if (final.empty() || !ToAnsiPath(final.data(), &ansi)) return 0;
    if (ansi.size() >= size) return static_cast<std::uint32_t>(ansi.size() + 1);
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return static_cast<std::uint32_t>(ansi.size());
  }

  // Made once: the logic keeps pointers into it.
  const char* GetCommandLineUtf8() override {
    // Built on the first call and cached, so the pointer returned stays valid as long as this host
    // lives.
    if (!commandLineMade_) {
      const wchar_t* line = ::GetCommandLineW();
      commandLine_ = WideToUtf8(line, std::wcslen(line));
      commandLineMade_ = true;
    }
    return commandLine_.c_str();
  }

  int IsDBCSLeadByte(unsigned char byte) override { return ::IsDBCSLeadByte(byte); }

  std::uint32_t GetTickCount() override { return ::GetTickCount(); }

  // FILE_APPEND_DATA alone: every write goes to the file's end, so lines of
  // other processes appending to the same file are never overwritten.
  int AppendToFile(const char* path, const char* bytes, std::uint32_t size) override {
    // OPEN_ALWAYS creates the file on the first line. The file is opened and closed for each line,
    // so nothing stays open between calls.
    HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes, size, &written, nullptr);
    ::CloseHandle(file);
    // Success only when the whole line was written.
    return ok && written == size ? 1 : 0;
  }

 private:
  DWORD load_error_ = 0;
  std::string commandLine_;
  bool commandLineMade_ = false;
};

}  // namespace

HostServices& RealHost() {
  // A single shared host is built on first use; MakeRealHost instead gives the caller an owned one
  // with its own command-line cache and load error.
  static WindowsHost host;
  return host;
}

std::unique_ptr<HostServices> MakeRealHost() { return std::unique_ptr<HostServices>(new WindowsHost()); }

}  // namespace quenlet
