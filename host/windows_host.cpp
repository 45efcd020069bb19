// The host services on Windows: each operation is the Win32 call of the same
// name, in its 8-bit form. The only file that includes <windows.h>.
#include <windows.h>

#include <cstring>

#include "host/host_services.h"

namespace quenlet {
namespace {

// The cast of char16_t buffers to LPWSTR in MultiByteToWideChar depends on this size match.
static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 units are WCHARs on Windows");

// RegKey and SearchHandle carry the Windows handles as opaque values; these casts turn them back
// into HKEY and HANDLE.
HKEY ToKey(RegKey key) { return reinterpret_cast<HKEY>(key); }
HANDLE ToHandle(SearchHandle search) { return reinterpret_cast<HANDLE>(search); }

// Only the attributes and the name are carried over. The name is copied at the size of the
// FindData field, then cut at kMaxPath - 1 so that it is always terminated.
void CopyFindData(const WIN32_FIND_DATAA& found, FindData* data) {
  data->dwFileAttributes = found.dwFileAttributes;
  std::memcpy(data->cFileName, found.cFileName, sizeof data->cFileName);
  data->cFileName[kMaxPath - 1] = '\0';
}

class WindowsHost final : public HostServices {
 public:
#ifdef _WIN64
  const PathConventions& Conventions() const override { return kWin64Conventions; }
#else
  const PathConventions& Conventions() const override { return kWin32Conventions; }
#endif

  std::uint32_t GetModuleFileNameA(char* buffer, std::uint32_t size) override {
    DWORD length = ::GetModuleFileNameA(nullptr, buffer, size);
    // Windows XP leaves a truncated name unterminated.
    if (size > 0 && length >= size) buffer[size - 1] = '\0';
    // On truncation the length equals size, so callers compare the two to detect a cut name.
    return length;
  }

  long RegOpenKeyExA(RegKey key, const char* subKey, std::uint32_t options, std::uint32_t access,
                     RegKey* result) override {
    HKEY opened = nullptr;
    // result is written only on success, so a failed open leaves the caller's value unchanged.
    LONG status = ::RegOpenKeyExA(ToKey(key), subKey, options, access, &opened);
    if (status == ERROR_SUCCESS) *result = reinterpret_cast<RegKey>(opened);
    return status;
  }

  long RegQueryValueExA(RegKey key, const char* valueName, std::uint32_t* type, unsigned char* data,
                        std::uint32_t* size) override {
    DWORD valueType = 0;
    // The results go through DWORD locals, so the uint32_t pointers are never cast to DWORD*. A
    // null size or type stays null for the call.
    DWORD count = size != nullptr ? *size : 0;
    LONG status = ::RegQueryValueExA(ToKey(key), valueName, nullptr, type != nullptr ? &valueType : nullptr, data,
                                     size != nullptr ? &count : nullptr);
    // *type and *size are written back whatever the status; with ERROR_MORE_DATA, *size holds the
    // byte count the value needs.
    if (type != nullptr) *type = valueType;
    if (size != nullptr) *size = count;
    return status;
  }

  long RegCloseKey(RegKey key) override { return ::RegCloseKey(ToKey(key)); }

  SearchHandle FindFirstFileA(const char* pattern, FindData* data) override {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(pattern, &found);
    // A failed search becomes kInvalidSearch, the value callers test instead of
    // INVALID_HANDLE_VALUE.
    if (search == INVALID_HANDLE_VALUE) return kInvalidSearch;
    CopyFindData(found, data);
    return reinterpret_cast<SearchHandle>(search);
  }

  int FindNextFileA(SearchHandle search, FindData* data) override {
    WIN32_FIND_DATAA found;
    // 0 covers both the end of the search and an error; the two are not told apart here.
    if (!::FindNextFileA(ToHandle(search), &found)) return 0;
    CopyFindData(found, data);
    return 1;
  }

  int FindClose(SearchHandle search) override { return ::FindClose(ToHandle(search)); }

  std::uint32_t GetEnvironmentVariableA(const char* name, char* buffer, std::uint32_t size) override {
    return ::GetEnvironmentVariableA(name, buffer, size);
  }

  // The folder gets default security attributes.
  int CreateDirectoryA(const char* path) override { return ::CreateDirectoryA(path, nullptr); }

  int SetDllDirectoryA(const char* path) override { return ::SetDllDirectoryA(path); }

  Module LoadLibraryA(const char* path) override { return ::LoadLibraryA(path); }

  ProcAddress GetProcAddress(Module module, const char* name) override {
    return reinterpret_cast<ProcAddress>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }

  int MessageBoxA(const char* text, const char* caption, std::uint32_t type) override {
    return ::MessageBoxA(nullptr, text, caption, type);
  }

  int MultiByteToWideChar(const char* bytes, int length, char16_t* wide, int wideSize) override {
    // A zero or negative length returns 0 without a call, so the API's -1 form for terminated text
    // is not accepted here.
    if (length <= 0) return 0;
    // Bytes are read in the ANSI code page, the same one the 8-bit calls use.
    return ::MultiByteToWideChar(CP_ACP, 0, bytes, length, reinterpret_cast<LPWSTR>(wide), wideSize);
  }

  // Windows keeps no default runtime apart from the registered one.
  std::uint32_t GetSystemJavaHome(std::uint32_t, char*, std::uint32_t) override { return 0; }

  const char* GetCommandLineA() override { return ::GetCommandLineA(); }

  int IsDBCSLeadByte(unsigned char byte) override { return ::IsDBCSLeadByte(byte); }
};

}  // namespace

HostServices& RealHost() {
  // One host serves the whole process; it is built on first use.
  static WindowsHost host;
  return host;
}

// Unlike RealHost, each call makes a new host that the caller owns.
std::unique_ptr<HostServices> MakeRealHost() { return std::unique_ptr<HostServices>(new WindowsHost()); }

}  // namespace quenlet
