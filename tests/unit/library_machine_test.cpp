// Reading a runtime library's header for the machine it was built for, and
// the rule that passes over a library this process cannot load.
#include <gtest/gtest.h>

#include <string>

#include "java/library_machine.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/library_headers.h"

namespace quenlet {
namespace {

// One header to read: the conventions of the process being modelled, the file's bytes, whether the
// header should be known, and whether the library should count as foreign.
struct HeaderCase {
  const char* name;
  const PathConventions* conventions;
  std::string bytes;
  bool known;
  bool foreign;
};

class LibraryHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// A library whose header is not known is never counted as foreign; it is left for the load itself
// to accept or refuse.
TEST_P(LibraryHeaderTest, KnownOnlyWhenWholeAndForeignOnlyWhenKnown) {
  const HeaderCase& c = GetParam();
  FakeHost host(*c.conventions);
  // The path form follows the conventions' separator, so the same cases run on POSIX and Windows
  // paths.
  const char* path = c.conventions->separator == '/' ? "/jdk/lib/server/libjvm.so" : "C:\\jdk\\bin\\server\\jvm.dll";
  host.AddFile(path);
  host.SetContents(path, c.bytes);
  // The format to look for comes from the conventions, so an ELF file on Windows or a PE file on
  // POSIX is not known.
  LibraryHeader header = ReadLibraryHeader(host, path, c.conventions->library.format);
  EXPECT_EQ(header.known, c.known);
  EXPECT_EQ(IsForeignLibrary(header, c.conventions->library), c.foreign);
}

// PE machine values as they appear in the file header.
const std::uint16_t kI386 = 0x014C, kAmd64 = 0x8664, kArm64 = 0xAA64;
// This build's own ELF machine, and one that is surely another.
const LibraryMachine& kPosix = kPosixConventions.library;
// Picks whichever of the two machine numbers is not this build's own, so the case stays foreign on
// either build.
const std::uint16_t kOtherElf = kPosix.machine == 183 ? 62 : 183;

INSTANTIATE_TEST_SUITE_P(
    Headers, LibraryHeaderTest,
    ::testing::Values(
        HeaderCase{"Win32TakesX86", &kWin32Conventions, PeHeader(kI386), true, false},
        HeaderCase{"Win32PassesOverX64", &kWin32Conventions, PeHeader(kAmd64), true, true},
        HeaderCase{"Win64TakesX64", &kWin64Conventions, PeHeader(kAmd64), true, false},
        HeaderCase{"Win64PassesOverX86", &kWin64Conventions, PeHeader(kI386), true, true},
        HeaderCase{"Win64PassesOverArm64", &kWin64Conventions, PeHeader(kArm64), true, true},
        HeaderCase{"WinArm64TakesArm64", &kWinArm64Conventions, PeHeader(kArm64), true, false},
        HeaderCase{"WinArm64PassesOverX64", &kWinArm64Conventions, PeHeader(kAmd64), true, true},
        HeaderCase{"WinArm64PassesOverX86", &kWinArm64Conventions, PeHeader(kI386), true, true},
        // The PE header past the first 512 bytes read: read where it is.
        HeaderCase{"PeHeaderFarIntoTheFile", &kWin64Conventions, PeHeader(kI386, 0x1000), true, true},
        HeaderCase{"PeHeaderPastTheEnd", &kWin64Conventions, PeHeader(kI386).substr(0, 0x40), false, false},
        HeaderCase{"PeHeaderCutShort", &kWin64Conventions, PeHeader(kI386).substr(0, 0x85), false, false},
        HeaderCase{"HugeOffset", &kWin64Conventions, PeHeader(kI386, 0x40).substr(0, 0x3C) + "\xF0\xFF\xFF\xFF", false, false},
        HeaderCase{"NoPeSignature", &kWin64Conventions,
                   [] {
                     std::string bytes = PeHeader(kI386, 0x40);
                     // Only the first signature byte changes, so the offset and the rest of the
                     // header stay whole while the signature no longer matches.
                     bytes[0x40] = 'N';  // an NE image
                     return bytes;
                   }(),
                   false, false},
        HeaderCase{"NotAnImage", &kWin64Conventions, "not a library", false, false},
        HeaderCase{"Empty", &kWin32Conventions, "", false, false},
        HeaderCase{"ElfOnWindowsIsLeftToTheLoad", &kWin64Conventions, ElfHeader(2, 1, 62), false, false},
        HeaderCase{"PosixTakesItsOwn", &kPosixConventions, ElfHeader(kPosix.elfClass, kPosix.elfData, kPosix.machine), true,
                   false},
        HeaderCase{"PosixPassesOverTheOtherClass", &kPosixConventions,
                   ElfHeader(kPosix.elfClass == 2 ? 1 : 2, kPosix.elfData, kPosix.machine), true, true},
        HeaderCase{"PosixPassesOverAnotherMachine", &kPosixConventions,
                   ElfHeader(kPosix.elfClass, kPosix.elfData, kOtherElf), true, true},
        HeaderCase{"PosixPassesOverTheOtherByteOrder", &kPosixConventions,
                   ElfHeader(kPosix.elfClass, kPosix.elfData == 1 ? 2 : 1, kPosix.machine), true, true},
        HeaderCase{"ElfCutShort", &kPosixConventions, ElfHeader(kPosix.elfClass, kPosix.elfData, kOtherElf).substr(0, 19),
                   false, false},
        HeaderCase{"ElfOfNoClass", &kPosixConventions, ElfHeader(0, 1, kOtherElf), false, false},
        HeaderCase{"PeOnPosixIsLeftToTheLoad", &kPosixConventions, PeHeader(kI386), false, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// A path that names a folder and a path that names nothing both give an unknown header instead of
// an error.
TEST(LibraryHeader, AFolderOrAMissingFileIsNotKnown) {
  FakeHost host(kWin64Conventions);
  host.AddFile("C:\\jdk\\bin\\server\\jvm.dll", true);
  EXPECT_FALSE(ReadLibraryHeader(host, "C:\\jdk\\bin\\server\\jvm.dll", LibraryFormat::kPe).known);
  EXPECT_FALSE(ReadLibraryHeader(host, "C:\\missing\\jvm.dll", LibraryFormat::kPe).known);
}

// A known machine gets its name first with the details in parentheses, while an unknown one gets
// only the details; PE machines show four lowercase hex digits, and ELF class 2 reads 64-bit, data
// 1 little-endian and data 2 big-endian.
TEST(LibraryHeader, MachinesAreDescribedForTheTrace) {
  EXPECT_EQ(DescribeMachine({LibraryFormat::kPe, kI386, 0, 0}), "x86 (PE machine 0x014c)");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kPe, kArm64, 0, 0}), "ARM64 (PE machine 0xaa64)");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kPe, 0x1234, 0, 0}), "PE machine 0x1234");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kElf, 62, 2, 1}), "x86-64 (ELF 64-bit little-endian machine 62)");
  EXPECT_EQ(DescribeMachine({LibraryFormat::kElf, 2, 2, 2}), "ELF 64-bit big-endian machine 2");
}

}  // namespace
}  // namespace quenlet
