/*
 * Reads a registry value through the wide API so that no character is lost, then returns it in the
 * shape of RegQueryValueExA's results. ReadWhole sizes and reads the raw bytes, trying again while
 * the value grows. QueryPathValue then turns string types into ANSI paths with ToAnsiPath and
 * applies the ANSI call's rules for type, data and size.
 */
#include "host/windows/registry_value.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/windows/text.h"

namespace quenlet {
namespace {

// Reads the whole value into bytes; the value may grow between the call
// that sizes it and the one that reads it, so a few tries.
LONG ReadWhole(HKEY key, const wchar_t* name, DWORD* type, std::vector<unsigned char>* bytes) {
  DWORD count = 0;
  // A first query with no buffer only reports the size in count; a missing value ends here with
  // its status.
  LONG status = RegQueryValueExW(key, name, nullptr, type, nullptr, &count);
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    bytes->assign(count, 0);
    DWORD got = count;
    status = RegQueryValueExW(key, name, nullptr, type, bytes->data(), &got);
    if (status == ERROR_SUCCESS) {
      bytes->resize(got);
      return ERROR_SUCCESS;
    }
    if (status == ERROR_MORE_DATA) {
      // got now holds the larger size the value needs, so the next try allocates that much.
      count = got;
      status = ERROR_SUCCESS;
    }
  }
  // Four tries that each found the value grown report ERROR_MORE_DATA.
  return status == ERROR_SUCCESS ? ERROR_MORE_DATA : status;
}

}  // namespace

long QueryPathValue(HKEY key, const char* valueName, std::uint32_t* type, unsigned char* data,
                    std::uint32_t* size) {
  DWORD valueType = 0;
  std::vector<unsigned char> bytes;
  LONG status = ReadWhole(key, AnsiToWide(valueName != nullptr ? valueName : "").data(), &valueType, &bytes);
  if (status != ERROR_SUCCESS) return status;
  if (valueType == REG_SZ || valueType == REG_EXPAND_SZ) {
    // An odd trailing byte is dropped, and the extra zero unit terminates the text even when the
    // stored string has no terminator of its own.
    std::vector<wchar_t> text(bytes.size() / sizeof(wchar_t) + 1, L'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size() / sizeof(wchar_t) * sizeof(wchar_t));
    std::string ansi;
    // An empty string skips conversion and becomes a lone terminator, one byte long.
    if (text[0] != L'\0' && !ToAnsiPath(text.data(), &ansi)) return ERROR_NO_UNICODE_TRANSLATION;
    bytes.assign(ansi.c_str(), ansi.c_str() + ansi.size() + 1);
  }
  if (type != nullptr) *type = valueType;
  // With no size, data must be null as well: only the type was asked for.
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
  // A buffer that is too small gets the needed size and no bytes: a 10-character path plus its
  // terminator sets *size to 11. A null data only asks for the size.
  if (data != nullptr && length > *size) {
    *size = length;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && length > 0) std::memcpy(data, bytes.data(), length);
  *size = length;
  return ERROR_SUCCESS;
}

}  // namespace quenlet
