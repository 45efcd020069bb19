// Reading a runtime library's header for the machine it was built for, and
// the rule that passes over a library this process cannot load.
#include <gtest/gtest.h>

#include <string>

#include "java/library_machine.h"
#include "tests/fakes/fake_host.h"

namespace quenlet {
namespace {

std::string Le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(std::uint32_t v) { return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16)); }

// A PE image's first bytes: the DOS header pointing at offset, "PE\0\0" and
// the machine there.
std::string Pe(std::uint16_t machine, std::uint32_t offset = 0x80) {
  std::string bytes = "MZ" + std::string(0x3A, '\0') + Le32(offset);
  bytes.resize(offset, '\0');
  return bytes + std::string("PE\0\0", 4) + Le16(machine) + std::string(16, '\0');
}

// An ELF header through e_machine.
std::string Elf(std::uint8_t elfClass, std::uint8_t data, std::uint16_t machine) {
  std::string bytes = "\x7F" "ELF";
  bytes += static_cast<char>(elfClass);
  bytes += static_cast<char>(data);
  bytes += std::string(12, '\0');
  bytes += data == 2 ? std::string{static_cast<char>(machine >> 8), static_cast<char>(machine & 0xFF)} : Le16(machine);
  return bytes + std::string(44, '\0');
}

struct HeaderCase {
  const char* name;
  const PathConventions* conventions;
  std::string bytes;
  bool known;
  bool foreign;
};

class LibraryHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(LibraryHeaderTest, KnownOnlyWhenWholeAndForeignOnlyWhenKnown) {
  const HeaderCase& c = GetParam();
  FakeHost host(*c.conventions);
  const char* path = c.conventions->separator == '/' ? "/jdk/lib/server/libjvm.so" : "C:\\jdk\\bin\\server\\jvm.dll";
  host.AddFile(path);
  host.SetContents(path, c.bytes);
  LibraryHeader header = ReadLibraryHeader(host, path, c.conventions->library.format);
  EXPECT_EQ(header.known, c.known);
  EXPECT_EQ(IsForeignLibrary(header, c.conventions->library), c.foreign);
}

const std::uint16_t kI386 = 0x014C, kAmd64 = 0x8664, kArm64 = 0xAA64;
// This build's own ELF machine, and one that is surely another.
const LibraryMachine& kPosix = kPosixConventions.library;
const std::uint16_t kOtherElf = kPosix.machine == 183 ? 62 : 183;

INSTANTIATE_TEST_SUITE_P(
    Headers, LibraryHeaderTest,
    ::testing::Values(
        HeaderCase{"Win32TakesX86", &kWin32Conventions, Pe(kI386), true, false},
        HeaderCase{"Win32PassesOverX64", &kWin32Conventions, Pe(kAmd64), true, true},
        HeaderCase{"Win64TakesX64", &kWin64Conventions, Pe(kAmd64), true, false},
        HeaderCase{"Win64PassesOverX86", &kWin64Conventions, Pe(kI386), true, true},
        HeaderCase{"Win64PassesOverArm64", &kWin64Conventions, Pe(kArm64), true, true},
        // The PE header past the first 512 bytes read: read where it is.
        HeaderCase{"PeHeaderFarIntoTheFile", &kWin64Conventions, Pe(kI386, 0x1000), true, true},
        HeaderCase{"PeHeaderPastTheEnd", &kWin64Conventions, Pe(kI386).substr(0, 0x40) , false, false},
        HeaderCase{"PeHeaderCutShort", &kWin64Conventions, Pe(kI386).substr(0, 0x85), false, false},
        HeaderCase{"HugeOffset", &kWin64Conventions, "MZ" + std::string(0x3A, '\0') + Le32(0xFFFFFFF0u), false, false},
        HeaderCase{"NoPeSignature", &kWin64Conventions, "MZ" + std::string(0x3A, '\0') + Le32(0x40) + "NE\0\0\x4C\x01",
                   false, false},
        HeaderCase{"NotAnImage", &kWin64Conventions, "not a library", false, false},
        HeaderCase{"Empty", &kWin32Conventions, "", false, false},
        HeaderCase{"ElfOnWindowsIsLeftToTheLoad", &kWin64Conventions, Elf(2, 1, 62), false, false},
        HeaderCase{"PosixTakesItsOwn", &kPosixConventions, Elf(kPosix.elfClass, kPosix.elfData, kPosix.machine), true,
                   false},
        HeaderCase{"PosixPassesOverTheOtherClass", &kPosixConventions,
                   Elf(kPosix.elfClass == 2 ? 1 : 2, kPosix.elfData, kPosix.machine), true, true},
        HeaderCase{"PosixPassesOverAnotherMachine", &kPosixConventions,
                   Elf(kPosix.elfClass, kPosix.elfData, kOtherElf), true, true},
        HeaderCase{"PosixPassesOverTheOtherByteOrder", &kPosixConventions,
                   Elf(kPosix.elfClass, kPosix.elfData == 1 ? 2 : 1, kPosix.machine), true, true},
        HeaderCase{"ElfCutShort", &kPosixConventions, Elf(kPosix.elfClass, kPosix.elfData, kOtherElf).substr(0, 19),
                   false, false},
        HeaderCase{"ElfOfNoClass", &kPosixConventions, Elf(0, 1, kOtherElf), false, false},
        HeaderCase{"PeOnPosixIsLeftToTheLoad", &kPosixConventions, Pe(kI386), false, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(LibraryHeader, AFolderOrAMissingFileIsNotKnown) {
  FakeHost host(kWin64Conventions);
  host.AddFile("C:\\jdk\\bin\\server\\jvm.dll", true);
  EXPECT_FALSE(ReadLibraryHeader(host, "C:\\jdk\\bin\\server\\jvm.dll", LibraryFormat::kPe).known);
  EXPECT_FALSE(ReadLibraryHeader(host, "C:\\missing\\jvm.dll", LibraryFormat::kPe).known);
}

TEST(LibraryHeader, MachinesAreDescribedForTheTrace) {
  EXPECT_EQ(DescribeMachine({LibraryFormat::kPe, kI386, 0, 0}), "x86 (PE machine 0x014c)");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kPe, kArm64, 0, 0}), "ARM64 (PE machine 0xaa64)");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kPe, 0x1234, 0, 0}), "PE machine 0x1234");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kElf, 62, 2, 1}), "x86-64 (ELF 64-bit little-endian machine 62)");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kElf, 2, 2, 2}), "ELF 64-bit big-endian machine 2");
}

}  // namespace
}  // namespace quenlet
