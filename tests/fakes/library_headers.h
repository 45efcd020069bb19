// The first bytes of runtime libraries, for tests of the check that passes
// over a library built for another machine: nothing ever loads them.
#pragma once

#include <cstdint>
#include <string>

namespace quenlet {

// A PE image: the DOS header pointing at offset, "PE\0\0" and the machine there.
inline std::string PeHeader(std::uint16_t machine, std::uint32_t offset = 0x80) {
  std::string bytes = "MZ" + std::string(0x3A, '\0');
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((offset >> shift) & 0xFF);
  bytes.resize(offset, '\0');
  bytes += std::string("PE\0\0", 4);
  bytes += static_cast<char>(machine & 0xFF);
  bytes += static_cast<char>(machine >> 8);
  return bytes + std::string(16, '\0');
}

// An ELF header of that class (1, 2), byte order (1 little, 2 big) and machine.
inline std::string ElfHeader(std::uint8_t elfClass, std::uint8_t data, std::uint16_t machine) {
  std::string bytes = "\x7F" "ELF";
  bytes += static_cast<char>(elfClass);
  bytes += static_cast<char>(data);
  bytes += std::string(12, '\0');  // the rest of e_ident, then e_type
  char high = static_cast<char>(machine >> 8), low = static_cast<char>(machine & 0xFF);
  bytes += data == 2 ? std::string{high, low} : std::string{low, high};
  return bytes + std::string(44, '\0');
}

}  // namespace quenlet
