// The results the launcher relies on from its host, checked against the fake
// host and the real host of the build alike, so the fake cannot drift from
// what Windows or the POSIX port really do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/contract/scene.h"

namespace quenlet {
namespace {

// One row of the parameterised suite: the name shown in each test's name, and a factory that makes
// a fresh scene.
struct HostKind {
  const char* name;
  SceneFactory make;
};
// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const HostKind& kind, std::ostream* out) { *out << kind.name; }

// Each test runs once for every host kind; SetUp gives every test its own scene, so files, keys
// and environment set by one test stay out of the next.
class HostContract : public ::testing::TestWithParam<HostKind> {
 protected:
  void SetUp() override { scene_ = GetParam().make(); }
  HostServices& host() { return scene_->Host(); }

  // Collects every name a wildcard or exact-path search yields, sorted so that hosts which
  // enumerate in different orders compare equal; an invalid handle from the first call means no
  // match and gives an empty list, and FindClose is called only on a handle that was opened.
  std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    FindData data;
    SearchHandle search = host().FindFirstFileA(pattern.c_str(), &data);
    if (search == kInvalidSearch) return names;
    // A do-while, because FindFirstFileA has already filled data with the first entry; the loop
    // ends when FindNextFileA returns 0.
    do names.push_back(data.cFileName);
    while (host().FindNextFileA(search, &data) != 0);
    EXPECT_NE(host().FindClose(search), 0);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<Scene> scene_;
};

// The path's length must lie strictly between 0 and kMaxPath and match strlen, and the part after
// the last host separator must be the scene's exe name.
TEST_P(HostContract, ModuleFileNameIsTheExecutableFullPath) {
  char buffer[kMaxPath];
  std::uint32_t length = host().GetModuleFileNameA(buffer, kMaxPath);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, kMaxPath);
  EXPECT_EQ(std::strlen(buffer), length);
  std::string path = buffer;
  size_t separator = path.rfind(host().Conventions().separator);
  ASSERT_NE(separator, std::string::npos);
  EXPECT_EQ(path.substr(separator + 1), scene_->ExeName());
}

// An 8-byte buffer filled with 'x' and a size of 5: the call returns 5, the buffer size itself,
// puts the terminator at index 4 and leaves index 5 untouched.
TEST_P(HostContract, ModuleFileNameTruncatesWithinTheBuffer) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(host().GetModuleFileNameA(buffer, 5), 5u);
  EXPECT_EQ(buffer[4], '\0');
  EXPECT_EQ(buffer[5], 'x');
}

TEST_P(HostContract, RegistryValuesReadAsTheirBytes) {
  std::string key = scene_->KeyRoot() + "\\Outer\\Inner";
  scene_->SetValue(key, "four", std::string("\x00\x02\x00\x00", 4));
  scene_->SetValue(key, "text", "1.4");
  RegKey outer = 0, inner = 0;
  // Opened in two steps, Outer from HKEY_LOCAL_MACHINE and then Inner by a name relative to Outer,
  // so opening below an already open key is covered.
  ASSERT_EQ(host().RegOpenKeyExA(kLocalMachine, (scene_->KeyRoot() + "\\Outer").c_str(), 0, kKeyRead, &outer), 0);
  ASSERT_EQ(host().RegOpenKeyExA(outer, "Inner", 0, kKeyRead, &inner), 0);

  // A value that is not text reads the same through the path read.
  using Query = long (HostServices::*)(RegKey, const char*, std::uint32_t*, unsigned char*, std::uint32_t*);
  // The same checks run through a pointer to each member, so the path read and the plain read must
  // agree on binary data, exact sizes, a short buffer and a missing value.
  for (Query query : {&HostServices::RegQueryValueExA, &HostServices::RegQueryPathValue}) {
    unsigned char data[16];
    std::uint32_t size = sizeof data;
    ASSERT_EQ((host().*query)(inner, "four", nullptr, data, &size), 0);
    EXPECT_EQ(size, 4u);
    // Compared with an explicit length because the value holds zero bytes; as a C string it would
    // end at its first byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("\x00\x02\x00\x00", 4));

    size = 3;  // exactly the value's size
    ASSERT_EQ((host().*query)(inner, "text", nullptr, data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "1.4");

    // The text "1.4" needs 3 bytes, so a size of 2 must give more data and leave data[2] as 'x'.
    size = 2;  // too small: more data, and no byte past the buffer written
    std::memset(data, 'x', sizeof data);
    EXPECT_EQ((host().*query)(inner, "text", nullptr, data, &size), kErrorMoreData);
    EXPECT_EQ(data[2], 'x');

    size = sizeof data;
    EXPECT_NE((host().*query)(inner, "missing", nullptr, data, &size), 0);
  }
  EXPECT_EQ(host().RegCloseKey(inner), 0);
  EXPECT_EQ(host().RegCloseKey(outer), 0);
}

// The root has three direct subkeys (zulu-21's own subkeys are not direct ones) and a value named
// "not a key" that must not be listed; the cap of 16 makes a host that never reports no more items
// fail instead of looping.
TEST_P(HostContract, SubkeysAreListedByIndexUntilNoneIsLeft) {
  const std::string root = scene_->KeyRoot() + "\\Vendor";
  scene_->SetValue(root + "\\17.0.9", "Path", "x");
  scene_->SetValue(root + "\\1.8.0_392", "Path", "x");
  scene_->SetValue(root + "\\zulu-21\\hotspot\\MSI", "Path", "x");
  scene_->SetValue(root, "not a key", "x");
  RegKey key = 0;
  ASSERT_EQ(host().RegOpenKeyExA(kLocalMachine, root.c_str(), 0, kKeyRead, &key), 0);
  std::vector<std::string> names;
  char name[256];
  std::uint32_t index = 0;
  for (; index < 16; ++index) {
    std::uint32_t size = sizeof name;
    long status = host().RegEnumKeyExA(key, index, name, &size);
    if (status == kErrorNoMoreItems) break;
    ASSERT_EQ(status, kErrorSuccess);
    // The size comes back as the name's length without its terminator.
    EXPECT_EQ(std::strlen(name), size);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.8.0_392", "17.0.9", "zulu-21"}));
  // A name that does not fit with its terminator: more data.
  std::uint32_t size = 5;
  EXPECT_EQ(host().RegEnumKeyExA(key, 0, name, &size), kErrorMoreData);
  EXPECT_EQ(host().RegCloseKey(key), 0);
}

// ReadFileBytes returns the count it read: e.g. the 12-byte "MZ0123456789" at offset 10 with size
// 8 yields bytes 10 and 11, "89"; an offset at or past the end, a missing file or a folder yields
// 0.
TEST_P(HostContract, FileBytesAreReadFromAnOffset) {
  scene_->AddFile("lib/jvm.dll", "MZ0123456789");
  scene_->AddFolder("folder/jvm.dll");
  const struct {
    const char* file;
    std::uint32_t offset, size;
    const char* expected;
  } cases[] = {
      {"lib/jvm.dll", 0, 4, "MZ01"},      {"lib/jvm.dll", 10, 8, "89"},  // short at the end
      {"lib/jvm.dll", 12, 4, ""},         {"lib/jvm.dll", 400, 4, ""},   // past the end
      {"missing/jvm.dll", 0, 4, ""},      {"folder/jvm.dll", 0, 4, ""},
  };
  for (const auto& c : cases) {
    unsigned char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    std::uint32_t got = host().ReadFileBytes(scene_->Path(c.file).c_str(), c.offset, buffer, c.size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), c.expected) << c.file << " at " << c.offset;
    // Byte c.size, the first past the requested length, must still be 'x', so a read never writes
    // beyond what was asked for.
    EXPECT_EQ(buffer[c.size], 'x') << "nothing past the buffer";
  }
}

TEST_P(HostContract, MissingKeysDoNotOpen) {
  scene_->SetValue(scene_->KeyRoot() + "\\Present", "v", "1");
  RegKey key = 0;
  EXPECT_NE(host().RegOpenKeyExA(kLocalMachine, (scene_->KeyRoot() + "\\Absent").c_str(), 0, kKeyRead, &key), 0);
  // Present exists as a key and v only as its value, so opening Present\v must fail.
  EXPECT_NE(host().RegOpenKeyExA(kLocalMachine, (scene_->KeyRoot() + "\\Present\\v").c_str(), 0, kKeyRead, &key), 0)
      << "a value is not a key";
}

// The key path and the value name are given in a different case from how they were written, and
// both must still match; size 1 is the length of "A".
TEST_P(HostContract, RegistryNamesIgnoreCase) {
  scene_->SetValue(scene_->KeyRoot() + "\\Mixed", "MaxHeap", "A");
  RegKey key = 0;
  ASSERT_EQ(host().RegOpenKeyExA(kLocalMachine, (scene_->KeyRoot() + "\\MIXED").c_str(), 0, kKeyRead, &key), 0);
  unsigned char data[4];
  std::uint32_t size = sizeof data;
  EXPECT_EQ(host().RegQueryValueExA(key, "maxheap", nullptr, data, &size), 0);
  EXPECT_EQ(size, 1u);
  host().RegCloseKey(key);
}

TEST_P(HostContract, WildcardSearchMatchesWithoutCase) {
  scene_->AddFile("lib/a.jar");
  scene_->AddFile("lib/Tool.JAR");
  scene_->AddFile("lib/notes.txt");
  scene_->AddFile("lib/a.jar.bak");
  scene_->AddFolder("lib/classes.jar");
  EXPECT_EQ(Search(scene_->Path("lib/*.jar")), (std::vector<std::string>{"Tool.JAR", "a.jar", "classes.jar"}));
}

TEST_P(HostContract, SearchOfAMissingOrEmptyFolderFindsNothing) {
  scene_->AddFolder("empty");
  EXPECT_TRUE(Search(scene_->Path("empty/*.jar")).empty());
  EXPECT_TRUE(Search(scene_->Path("absent/*.jar")).empty());
}

// A pattern with no wildcard finds the one entry at that path, file or folder alike, and nothing
// when the path is absent.
TEST_P(HostContract, ExactPathIsAnExistenceTestForFilesAndFolders) {
  scene_->AddFile("jre/bin/client/jvm.dll");
  scene_->AddFolder("other/jvm.dll");
  EXPECT_EQ(Search(scene_->Path("jre/bin/client/jvm.dll")), std::vector<std::string>{"jvm.dll"});
  EXPECT_EQ(Search(scene_->Path("other/jvm.dll")), std::vector<std::string>{"jvm.dll"});
  EXPECT_TRUE(Search(scene_->Path("jre/bin/server/jvm.dll")).empty());
}

// The only match is a folder, so its entry carries the directory bit and FindNextFileA returns 0
// at once.
TEST_P(HostContract, FolderEntriesCarryTheDirectoryAttribute) {
  scene_->AddFolder("d/sub.jar");
  FindData data;
  SearchHandle search = host().FindFirstFileA(scene_->Path("d/*.jar").c_str(), &data);
  ASSERT_NE(search, kInvalidSearch);
  EXPECT_NE(data.dwFileAttributes & kAttributeDirectory, 0u);
  EXPECT_EQ(host().FindNextFileA(search, &data), 0);
  host().FindClose(search);
}

// Unset and empty both give 0, and a value that fits gives its length without the terminator
// ("C:\jdk" is 6). The variable is unset at the start and again at the end, so the process
// environment is left as it was found.
TEST_P(HostContract, EnvironmentVariablesFollowTheWindowsConventions) {
  char buffer[kMaxPath];
  scene_->UnsetEnv("QUENLET_CONTRACT");
  EXPECT_EQ(host().GetEnvironmentVariableA("QUENLET_CONTRACT", buffer, kMaxPath), 0u);
  scene_->SetEnv("QUENLET_CONTRACT", "");
  EXPECT_EQ(host().GetEnvironmentVariableA("QUENLET_CONTRACT", buffer, kMaxPath), 0u);
  scene_->SetEnv("QUENLET_CONTRACT", "C:\\jdk");
  EXPECT_EQ(host().GetEnvironmentVariableA("QUENLET_CONTRACT", buffer, kMaxPath), 6u);
  EXPECT_STREQ(buffer, "C:\\jdk");
  // 259 characters fit with the terminator; 260 do not, and the size needed comes back.
  scene_->SetEnv("QUENLET_CONTRACT", std::string(259, 'j'));
  EXPECT_EQ(host().GetEnvironmentVariableA("QUENLET_CONTRACT", buffer, kMaxPath), 259u);
  scene_->SetEnv("QUENLET_CONTRACT", std::string(260, 'j'));
  EXPECT_EQ(host().GetEnvironmentVariableA("QUENLET_CONTRACT", buffer, kMaxPath), 261u);
  scene_->UnsetEnv("QUENLET_CONTRACT");
}

// Only a newly made folder gives nonzero; an existing one gives 0 and keeps its contents, and a
// folder whose parent is missing gives 0, since only one level is made.
TEST_P(HostContract, CreateDirectoryMakesANewFolderAndLeavesAnExistingOne) {
  scene_->AddFile("app/temp/keep.txt");
  EXPECT_NE(host().CreateDirectoryA(scene_->Path("app/new").c_str()), 0);
  EXPECT_TRUE(scene_->Exists("app/new"));
  EXPECT_EQ(host().CreateDirectoryA(scene_->Path("app/temp").c_str()), 0);
  EXPECT_TRUE(scene_->Exists("app/temp/keep.txt"));
  EXPECT_EQ(host().CreateDirectoryA(scene_->Path("absent/deeper").c_str()), 0);
}

// A path to no file and an empty name both give a null handle.
TEST_P(HostContract, LoadingAMissingLibraryFails) {
  EXPECT_EQ(host().LoadLibraryA(scene_->Path("jre/bin/client/jvm.dll").c_str()), nullptr);
  EXPECT_EQ(host().LoadLibraryA(""), nullptr);
}

// Given no buffer and a size of 0, the call returns the count of UTF-16 units needed; a 4-unit
// buffer for 5 units gives 0 rather than a partial result.
TEST_P(HostContract, PlainAsciiDecodesUnchanged) {
  char16_t wide[8];
  ASSERT_EQ(host().MultiByteToWideChar("a b=1", 5, nullptr, 0), 5);
  ASSERT_EQ(host().MultiByteToWideChar("a b=1", 5, wide, 8), 5);
  EXPECT_EQ(std::u16string(wide, 5), u"a b=1");
  EXPECT_EQ(host().MultiByteToWideChar("a b=1", 5, wide, 4), 0) << "does not fit";
}

// Only the first home is compared with the scene's; the loop accepts any further ones, skips
// lengths of kMaxPath or more, and the cap of 64 makes a list that never ends fail.
TEST_P(HostContract, SystemJavaHomesAreHandedOutOneByOneUntilNoneIsLeft) {
  std::string pathEntry;
  const std::string expected = scene_->PutJavaOnPath("jdk", &pathEntry);
  std::vector<std::string> homes;
  char buffer[kMaxPath];
  std::uint32_t index = 0;
  std::string origin;
  std::vector<std::string> origins;
  for (; index < 64; ++index) {
    std::uint32_t length = host().GetSystemJavaHome(index, buffer, kMaxPath, &origin);
    if (length == 0) break;
    if (length < kMaxPath) {
      EXPECT_EQ(std::strlen(buffer), length);
      homes.push_back(buffer);
      origins.push_back(origin);
    }
  }
  EXPECT_LT(index, 64u) << "the homes come to an end";
  ASSERT_FALSE(homes.empty());
  EXPECT_EQ(homes[0], expected);
  EXPECT_EQ(origins[0], pathEntry) << "the PATH entry the home came from";
  // A buffer one byte short: the size needed, and nothing written.
  std::vector<char> small(expected.size() + 8, 'x');
  auto size = static_cast<std::uint32_t>(expected.size());
  // e.g. a 20-character home with a size of 20 gives 21, and every byte of small stays 'x'.
  EXPECT_EQ(host().GetSystemJavaHome(0, small.data(), size, &origin), size + 1);
  EXPECT_EQ(std::string(small.data(), small.size()), std::string(small.size(), 'x'));
}

// Only the tail separator+"real" (5 characters) is checked, because the root's own spelling may
// change when it is resolved; that resolved path then serves as the reference for the link and for
// inner.
TEST_P(HostContract, FinalPathNameFollowsLinksAndNamesOnlyWhatExists) {
  scene_->AddFolder("real/inner");
  char buffer[kMaxPath];
  std::uint32_t length = host().GetFinalPathNameA(scene_->Path("real").c_str(), buffer, kMaxPath);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, kMaxPath);
  EXPECT_EQ(std::strlen(buffer), length);
  const std::string real = buffer;
  const char separator = host().Conventions().separator;
  EXPECT_EQ(real.substr(real.size() - 5), separator + std::string("real"));
  std::vector<std::string> sameAsReal = {"real"};
  // The link is checked only where the scene can make one; where it cannot, only the real folder
  // itself is checked.
  if (scene_->AddLink("link", "real")) sameAsReal.push_back("link");
  for (const std::string& name : sameAsReal) {
    ASSERT_GT(host().GetFinalPathNameA(scene_->Path(name).c_str(), buffer, kMaxPath), 0u) << name;
    EXPECT_EQ(std::string(buffer), real) << name;
    ASSERT_GT(host().GetFinalPathNameA(scene_->Path(name + "/inner").c_str(), buffer, kMaxPath), 0u) << name;
    EXPECT_EQ(std::string(buffer), real + separator + "inner") << name;
  }
  EXPECT_EQ(host().GetFinalPathNameA(scene_->Path("missing").c_str(), buffer, kMaxPath), 0u);
  // A buffer one byte short: the size needed, and nothing written.
  std::vector<char> small(real.size() + 8, 'x');
  auto size = static_cast<std::uint32_t>(real.size());
  EXPECT_EQ(host().GetFinalPathNameA(scene_->Path("real").c_str(), small.data(), size), size + 1);
  EXPECT_EQ(std::string(small.data(), small.size()), std::string(small.size(), 'x'));
}

// Two links pointing at each other must resolve to 0 instead of looping; the test is skipped where
// the scene can make no links.
TEST_P(HostContract, LinksThatGoRoundLeadNowhere) {
  if (!scene_->AddLink("a", "b") || !scene_->AddLink("b", "a")) GTEST_SKIP() << "this host's tests make no links";
  char buffer[kMaxPath];
  EXPECT_EQ(host().GetFinalPathNameA(scene_->Path("a").c_str(), buffer, kMaxPath), 0u);
}

TEST_P(HostContract, AppendToFileCreatesTheFileAndAppendsToIt) {
  scene_->AddFile("old.txt", "kept\n");
  const struct {
    const char* file;
    const char* before;
  } cases[] = {{"new.txt", ""}, {"old.txt", "kept\n"}};
  for (const auto& c : cases) {
    std::string path = scene_->Path(c.file);
    EXPECT_NE(host().AppendToFile(path.c_str(), "one\n", 4), 0) << c.file;
    EXPECT_NE(host().AppendToFile(path.c_str(), "two\0\xFF\n", 6), 0) << c.file;
    EXPECT_EQ(scene_->Contents(c.file), std::string(c.before) + std::string("one\ntwo\0\xFF\n", 10)) << c.file;
  }
}

// The call must fail and must not make the missing folder on the way.
TEST_P(HostContract, AppendToFileInAMissingFolderFailsAndMakesNothing) {
  std::string path = scene_->Path("missing/trace.txt");
  EXPECT_EQ(host().AppendToFile(path.c_str(), "x\n", 2), 0);
  EXPECT_FALSE(scene_->Exists("missing"));
}

TEST_P(HostContract, TickCountGoesOnInMilliseconds) {
  std::uint32_t first = host().GetTickCount();
  std::uint32_t second = host().GetTickCount();
  // Unsigned subtraction survives a wrap: a first count of 0xFFFFFFF0 and a second of 0x10 give
  // 0x20.
  EXPECT_LT(second - first, 60000u);  // the difference, wrapping
}

// Each instance is named Fake or Real, so a filter on the name's suffix selects a single host.
INSTANTIATE_TEST_SUITE_P(Hosts, HostContract,
                         ::testing::Values(HostKind{"Fake", &MakeFakeScene}, HostKind{"Real", &MakeRealScene}),
                         [](const ::testing::TestParamInfo<HostKind>& info) { return info.param.name; });

}  // namespace
}  // namespace quenlet
