// Registry values that name files or folders, read on Windows so that no
// letter is lost: the text comes from the value's UTF-16 form and reaches the
// logic as an ANSI path that names the same file (host/windows/text.h).
#pragma once

#include <windows.h>

#include <cstdint>

namespace quenlet {

// RegQueryValueExA's results for valueName of key, except that a REG_SZ or
// REG_EXPAND_SZ value is its text up to its first zero, terminated, as an
// ANSI path: exact where the code page holds it, else its 8.3 short form;
// ERROR_NO_UNICODE_TRANSLATION when it has neither. Values of other types
// are their bytes.
long QueryPathValue(HKEY key, const char* valueName, std::uint32_t* type, unsigned char* data,
                    std::uint32_t* size);

}  // namespace quenlet
