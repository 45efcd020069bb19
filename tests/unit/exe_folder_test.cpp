// The exe folder ends at the last separator character: under a double-byte
// code page a trail byte may have the separator's value and is no separator.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/exe_folder.h"
#include "tests/fakes/fake_host.h"

namespace quenlet {
namespace {

// Code page 932: U+8868 (in 表示.exe) is 95 5C, U+793A is 8E A6, U+30BD is 83 5C.
const std::set<unsigned char> kLeads = {0x83, 0x8E, 0x95};

struct FolderCase {
  const char* name;
  std::string module;
  std::set<unsigned char> leadBytes;
  std::string folder;
};
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

const FolderCase kFolderCases[] = {
    {"Plain", "C:\\App\\quenlet.exe", kLeads, "C:\\App"},
    {"TrailByteInTheFileName", "C:\\App\\\x95\x5C\x8E\xA6.exe", kLeads, "C:\\App"},
    {"TrailByteEndsTheFolderName", "C:\\\x83\x5C\\q.exe", kLeads, "C:\\\x83\x5C"},
    {"TrailBytesEverywhere", "C:\\\x95\x5C\\\x83\x5C\x83\x5C\\\x95\x5C.exe", kLeads, "C:\\\x95\x5C\\\x83\x5C\x83\x5C"},
    {"LeadByteBeforeTheTerminator", "C:\\A\\b\x95", kLeads, "C:\\A"},
    {"SingleByteCodePageCutsAtTheByte", "C:\\App\\\x95\x5C" "x.exe", {}, "C:\\App\\\x95"},
    {"NameInTheRootOnlyHasATrailByte", "\x95\x5C" "x.exe", kLeads, ""},
};

class ExeFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ExeFolder, EndsAtTheLastSeparatorCharacter) {
  const FolderCase& c = GetParam();
  FakeHost host;
  host.SetModuleFileName(c.module);
  host.SetLeadBytes(c.leadBytes);
  char folder[kMaxPath];
  EXPECT_EQ(GetExeFolder(host, folder), c.folder.empty() ? 0 : 1);
  EXPECT_EQ(std::string(folder), c.folder);
}

INSTANTIATE_TEST_SUITE_P(Names, ExeFolder, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quenlet
