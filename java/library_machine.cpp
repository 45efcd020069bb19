/*
 * Reads the start of a library file to learn the machine it was built for, then compares and
 * describes machines. ReadLibraryHeader picks the reader by format. The PE reader checks the MZ
 * signature in the first 512 bytes and follows the offset at 0x3C to the PE signature, whose next
 * two bytes are the Machine. The ELF reader takes class, byte order and e_machine from the first
 * 20 bytes. IsForeignLibrary trusts only a header marked known, so an unreadable file is left for
 * the load to reject.
 */
#include "java/library_machine.h"

#include <cstdint>

namespace quenlet {
namespace {

// Enough for the DOS header and, in most images, the PE header after it.
constexpr std::uint32_t kHeadSize = 512;
constexpr std::uint32_t kPeOffsetField = 0x3C;  // e_lfanew
constexpr std::uint32_t kElfHeaderSize = 20;    // through e_machine

// The caller picks the byte order: bytes 0x64 0x86 read little-endian give 0x8664.
std::uint16_t Read16(const unsigned char* bytes, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1])
                   : static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

std::uint32_t Read32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

LibraryHeader ReadPeHeader(HostServices& host, const char* path) {
  LibraryHeader header;
  unsigned char head[kHeadSize];
  std::uint32_t count = host.ReadFileBytes(path, 0, head, kHeadSize);
  // At least 0x40 bytes are needed so that the four-byte offset field at 0x3C is whole.
  if (count < kPeOffsetField + 4 || head[0] != 'M' || head[1] != 'Z') return header;
  std::uint32_t offset = Read32(head + kPeOffsetField);
  unsigned char pe[6];
  const unsigned char* at = nullptr;
  // Written as count - offset, after offset <= count, so a huge offset cannot overflow. With
  // offset 0x80 and 512 bytes read, the signature is taken from head; otherwise it takes a second
  // read of six bytes.
  if (offset <= count && count - offset >= sizeof pe) {
    at = head + offset;
  } else if (host.ReadFileBytes(path, offset, pe, sizeof pe) == sizeof pe) {
    at = pe;
  } else {
    return header;
  }
  if (at[0] != 'P' || at[1] != 'E' || at[2] != 0 || at[3] != 0) return header;
  header.known = true;
  // A PE header leaves elfClass and elfData at 0, so it matches a wanted machine only if that one
  // also holds zeros there.
  header.machine = {LibraryFormat::kPe, Read16(at + 4, false), 0, 0};
  return header;
}

LibraryHeader ReadElfHeader(HostServices& host, const char* path) {
  LibraryHeader header;
  unsigned char head[kElfHeaderSize];
  if (host.ReadFileBytes(path, 0, head, sizeof head) != sizeof head) return header;
  if (head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F') return header;
  std::uint8_t elfClass = head[4];
  std::uint8_t elfData = head[5];
  // Class 1 or 2 means 32- or 64-bit, and data 1 or 2 means little- or big-endian. Any other value
  // leaves the header unknown.
  if (elfClass < 1 || elfClass > 2 || elfData < 1 || elfData > 2) return header;
  header.known = true;
  // e_machine sits at offset 18 and is read in the file's own byte order.
  header.machine = {LibraryFormat::kElf, Read16(head + 18, elfData == 2), elfClass, elfData};
  return header;
}

// The common name of a machine, or null.
const char* MachineName(const LibraryMachine& machine) {
  struct Name {
    LibraryFormat format;
    std::uint16_t machine;
    const char* name;
  };
  static const Name kNames[] = {
      {LibraryFormat::kPe, 0x014C, "x86"},     {LibraryFormat::kPe, 0x8664, "x64"},
      {LibraryFormat::kPe, 0xAA64, "ARM64"},   {LibraryFormat::kPe, 0x01C4, "ARM"},
      {LibraryFormat::kElf, 3, "x86"},         {LibraryFormat::kElf, 62, "x86-64"},
      {LibraryFormat::kElf, 183, "AArch64"},   {LibraryFormat::kElf, 40, "ARM"},
      {LibraryFormat::kElf, 21, "PowerPC 64"}, {LibraryFormat::kElf, 22, "S/390"},
      {LibraryFormat::kElf, 243, "RISC-V"},    {LibraryFormat::kElf, 258, "LoongArch"},
  };
  for (const Name& name : kNames) {
    if (name.format == machine.format && name.machine == machine.machine) return name.name;
  }
  return nullptr;
}

}  // namespace

LibraryHeader ReadLibraryHeader(HostServices& host, const char* path, LibraryFormat format) {
  return format == LibraryFormat::kPe ? ReadPeHeader(host, path) : ReadElfHeader(host, path);
}

bool IsForeignLibrary(const LibraryHeader& header, const LibraryMachine& wanted) {
  if (!header.known) return false;
  const LibraryMachine& found = header.machine;
  return found.format != wanted.format || found.machine != wanted.machine || found.elfClass != wanted.elfClass ||
         found.elfData != wanted.elfData;
}

std::string DescribeMachine(const LibraryMachine& machine) {
  static const char kHexDigits[] = "0123456789abcdef";
  const char* name = MachineName(machine);
  // A known name comes first, followed by the raw form in parentheses.
  std::string text = name != nullptr ? std::string(name) + " (" : std::string();
  if (machine.format == LibraryFormat::kPe) {
    text += "PE machine 0x";
    // This writes four hex digits, most significant first: 0x014C becomes "014c".
    for (int shift = 12; shift >= 0; shift -= 4) text += kHexDigits[(machine.machine >> shift) & 0xF];
  } else {
    text += machine.elfClass == 2 ? "ELF 64-bit " : "ELF 32-bit ";
    text += machine.elfData == 2 ? "big-endian machine " : "little-endian machine ";
    text += std::to_string(machine.machine);
  }
  if (name != nullptr) text += ')';
  return text;
}

}  // namespace quenlet
