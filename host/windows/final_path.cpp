/*
 * Opens the existing entry without asking for any access and asks Windows for the normalized,
 * drive-lettered path of that handle. The long-path prefix is then stripped so the result reads
 * like an ordinary path.
 */
#include "host/windows/final_path.h"

#include <windows.h>

#include <cwchar>

namespace quenlet {

std::vector<wchar_t> GetFinalPath(const wchar_t* path, bool* folder) {
  std::vector<wchar_t> final;
  // No access asked: the handle serves only to name the entry.
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return final;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info)) {
    if (folder != nullptr) *folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    // Asked with no buffer, the call returns the size needed including the terminator.
    DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, flags);
    if (needed > 0) {
      final.assign(needed, L'\0');
      DWORD got = GetFinalPathNameByHandleW(file, final.data(), needed, flags);
      // A second answer as large as the first means the path changed in between, so nothing is
      // returned.
      if (got == 0 || got >= needed) final.clear();
    }
  }
  CloseHandle(file);
  if (final.empty()) return final;
  if (std::wcsncmp(final.data(), L"\\\\?\\UNC\\", 8) == 0) {
    // This removes only "?\UNC\", keeping the two leading backslashes, so \\?\UNC\srv\share
    // becomes \\srv\share.
    final.erase(final.begin() + 2, final.begin() + 8);
  } else if (std::wcsncmp(final.data(), L"\\\\?\\", 4) == 0) {
    final.erase(final.begin(), final.begin() + 4);
  }
  return final;
}

}  // namespace quenlet
