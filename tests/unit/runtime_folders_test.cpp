// The runtimes a POSIX user has besides PATH, against the fake host: SDKMAN's
// current, the distribution's default, then the homes below the system's and
// the tools' folders newest first; each home resolved and tried once; the
// tools' variables and $HOME unset, empty or relative. The folders are the
// test's own table, so nothing depends on the machine's /usr.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "java/runtime_locator.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/library_headers.h"

namespace quenlet {
namespace {

// Stands in for the real folders, so only what the test adds below these paths can be found.
const RuntimeFolders kTestFolders = {"/sys/default-java", {"/sys/jvm", "/sys/opt"}, true};

// Copies the POSIX conventions and points their runtime folders at the test table; the table is a
// static, so the pointer stays valid.
PathConventions TestConventions() {
  PathConventions conventions = kPosixConventions;
  conventions.runtimeFolders = &kTestFolders;
  return conventions;
}
const PathConventions kTestConventions = TestConventions();

class RuntimeFolderSearch : public ::testing::Test {
 protected:
  // With the module in /opt/app, the folder beside the launcher is the first home tried in every
  // test.
  RuntimeFolderSearch() : host_(kTestConventions) { host_.SetModuleFileName("/opt/app/quenlet"); }
  void TearDown() override {
    EXPECT_EQ(host_.OpenSearches(), 0);
    EXPECT_EQ(host_.BadCloses(), 0);
  }

  // A home folder, with a release file when release is given.
  void Home(const std::string& home, const char* release = nullptr) {
    // The second argument marks the path as a folder, which is what makes it a candidate home.
    host_.AddFile(home, true);
    if (release != nullptr) {
      host_.AddFile(home + "/release");
      host_.SetContents(home + "/release", release);
    }
  }
  // The default empty header makes a library whose header is not known, which is not foreign, so
  // such a home is taken.
  void Library(const std::string& home, const std::string& header = "") {
    host_.AddFile(home + "/lib/server/libjvm.so");
    host_.SetContents(home + "/lib/server/libjvm.so", header);
  }
  // Returns 1 with the library's path in path_, or 0 when no home gives one.
  int Find() { return FindJavaRuntime(host_, path_, kMaxPath); }
  // The homes whose layouts were tried, in order.
  std::vector<std::string> HomesTried() const { return host_.HomesTried("/jre/lib/server/libjvm.so"); }
  // The folders listed, in order.
  std::vector<std::string> FoldersListed() const {
    std::vector<std::string> folders;
    for (const std::string& call : host_.Calls()) {
      // The marker is the folder's search pattern, so only listings of whole folders count.
      size_t at = call.find("/*\")");
      if (call.rfind("FindFirstFileA(\"", 0) == 0 && at != std::string::npos) folders.push_back(call.substr(16, at - 16));
    }
    return folders;
  }
  std::vector<std::string> Resolved() const {
    std::vector<std::string> paths;
    for (const std::string& call : host_.Calls()) {
      // The prefix is 19 characters, and the path ends at the closing quote before the next
      // argument.
      if (call.rfind("GetFinalPathNameA(\"", 0) == 0) paths.push_back(call.substr(19, call.find("\", ") - 19));
    }
    return paths;
  }

  FakeHost host_;
  char path_[kMaxPath];
};

// No home has a library, so Find gives 0 and every home is tried in the order under test.
TEST_F(RuntimeFolderSearch, PathThenSdkmanCurrentThenDefaultThenTheFoldersNewestFirst) {
  host_.AddSystemJavaHome("/path/jdk", "/path/bin");
  host_.SetEnv("HOME", "/home/u");
  const std::string sdkman = "/home/u/.sdkman/candidates/java";
  Home(sdkman + "/21.0.1-tem", "JAVA_VERSION=\"21.0.1\"");
  host_.AddLink(sdkman + "/current", sdkman + "/21.0.1-tem");
  Home(sdkman + "/17.0.1-tem", "JAVA_VERSION=\"17.0.1\"");
  Home("/sys/jvm/java-17", "JAVA_VERSION=\"17.0.9\"");
  host_.AddLink("/sys/default-java", "/sys/jvm/java-17");
  // This link resolves to the same home as the default, so that home appears only once in the
  // order below.
  host_.AddLink("/sys/jvm/java-1.17", "/sys/jvm/java-17");  // Debian's second name: tried once
  Home("/sys/jvm/old", "JAVA_VERSION=\"11\"");
  host_.AddFile("/sys/jvm/.java-17.jinfo");  // a file, not a home
  Home("/sys/opt/unpacked");                 // no release file: after every known version
  Home("/home/u/.asdf/installs/java/temurin-22", "JAVA_VERSION=\"22\"");
  Home("/home/u/.local/share/mise/installs/java/23");  // no release file
  Home("/home/u/.jdks/corretto-8", "JAVA_VERSION=\"1.8.0_392\"");
  // This home is as old as /sys/jvm/old and comes after it, so a tie does not move a home ahead.
  Home("/home/u/.jdks/also-11", "JAVA_VERSION=11");  // as old as /sys/jvm/old: after it
  EXPECT_EQ(Find(), 0);
  // Trace of the order: the launcher's folder, PATH, the current link (21.0.1), the default
  // (17.0.9), then the listed homes by version: 22, 17.0.1, 11, 11, and 8 from 1.8.0_392; last
  // come the homes with no release file, in the order their folders are listed.
  EXPECT_EQ(HomesTried(), (std::vector<std::string>{
                              "/opt/app",  // beside the launcher
                              "/path/jdk", sdkman + "/21.0.1-tem", "/sys/jvm/java-17",
                              "/home/u/.asdf/installs/java/temurin-22", sdkman + "/17.0.1-tem", "/sys/jvm/old",
                              "/home/u/.jdks/also-11", "/home/u/.jdks/corretto-8", "/sys/opt/unpacked",
                              "/home/u/.local/share/mise/installs/java/23"}));
  // The system's folders are listed before the tools' folders.
  EXPECT_EQ(FoldersListed(), (std::vector<std::string>{"/sys/jvm", "/sys/opt", sdkman, "/home/u/.asdf/installs/java",
                                                       "/home/u/.local/share/mise/installs/java", "/home/u/.jdks"}));
}

TEST_F(RuntimeFolderSearch, TheFirstHomeWithALibraryOfThisMachineIsTaken) {
  // Another machine's runtime beside this build's, newer so that it is tried
  // first: 32-bit x86 (64-bit x86 on the x86 build).
  const bool x86 = kPosixConventions.library.machine == 3;
  // It is newer at 17.0.10, so it is tried before the 17.0.9 home and passed over as foreign.
  Home("/sys/jvm/java-17-i386", "JAVA_VERSION=\"17.0.10\"");
  Library("/sys/jvm/java-17-i386", x86 ? ElfHeader(2, 1, 62) : ElfHeader(1, 1, 3));
  Home("/sys/jvm/java-17-amd64", "JAVA_VERSION=\"17.0.9\"");
  Library("/sys/jvm/java-17-amd64", ElfHeader(kPosixConventions.library.elfClass, kPosixConventions.library.elfData,
                                              kPosixConventions.library.machine));
  // Version 21 ranks first, but a home with bin/java and no library gives nothing, so the search
  // moves on.
  Home("/sys/jvm/java-21");  // newer, but no library below it
  host_.AddFile("/sys/jvm/java-21/bin/java");
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "/sys/jvm/java-17-amd64/lib/server/libjvm.so");
  const std::vector<std::string> tried = HomesTried();
  // The foreign home must really have been tried, not just left out of the order.
  EXPECT_NE(std::find(tried.begin(), tried.end(), "/sys/jvm/java-17-i386"), tried.end());
}

// PATH's home already has a library, so no link is resolved and no folder is listed: the later
// steps run only when needed.
TEST_F(RuntimeFolderSearch, NothingOfItRunsWhenAnEarlierHomeHasARuntime) {
  host_.AddSystemJavaHome("/path/jdk", "/path/bin");
  // The empty header is not foreign, so this library is taken.
  Library("/path/jdk");
  Home("/sys/jvm/java-17", "JAVA_VERSION=\"17\"");
  host_.SetEnv("HOME", "/home/u");
  ASSERT_EQ(Find(), 1);
  EXPECT_TRUE(Resolved().empty());
  EXPECT_TRUE(FoldersListed().empty());
}

TEST_F(RuntimeFolderSearch, SdkmanCurrentComesBeforeTheDistributionsDefault) {
  host_.SetEnv("SDKMAN_DIR", "/opt/sdkman");
  Home("/opt/sdkman/candidates/java/17");
  Library("/opt/sdkman/candidates/java/17");
  host_.AddLink("/opt/sdkman/candidates/java/current", "/opt/sdkman/candidates/java/17");
  Home("/sys/jvm/java-21", "JAVA_VERSION=\"21\"");
  Library("/sys/jvm/java-21");
  host_.AddLink("/sys/default-java", "/sys/jvm/java-21");
  // The current link is taken even though the default points to a newer 21, and no folder is
  // listed once it is found.
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "/opt/sdkman/candidates/java/17/lib/server/libjvm.so");
  EXPECT_TRUE(FoldersListed().empty());
}

// Two links that point at each other and a default that points nowhere are passed over without
// ending the search.
TEST_F(RuntimeFolderSearch, LinksThatGoRoundOrLeadNowhereArePassedOver) {
  host_.AddLink("/sys/jvm/a", "/sys/jvm/b");
  host_.AddLink("/sys/jvm/b", "/sys/jvm/a");
  host_.AddFile("/sys/jvm/a", true);  // listed as folders, as a file system may before it resolves them
  host_.AddFile("/sys/jvm/b", true);
  host_.AddLink("/sys/default-java", "/sys/jvm/missing");
  Home("/sys/jvm/c");
  Library("/sys/jvm/c");
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "/sys/jvm/c/lib/server/libjvm.so");
  // Only the launcher's folder and c are tried; the looping links never count as homes.
  EXPECT_EQ(HomesTried(), (std::vector<std::string>{"/opt/app", "/sys/jvm/c"}));
}

TEST_F(RuntimeFolderSearch, OnlyTheStartOfAHugeReleaseFileIsRead) {
  // The version sits in the first bytes, followed by 1 MiB of filler.
  std::string early = "JAVA_VERSION=\"21\"\n" + std::string(1 << 20, '#');
  // Here the version lies after 1 MiB of filler, beyond the part that is read.
  std::string late = std::string(1 << 20, '#') + "\nJAVA_VERSION=\"99\"\n";
  Home("/sys/jvm/early");
  host_.AddFile("/sys/jvm/early/release");
  host_.SetContents("/sys/jvm/early/release", early);
  Home("/sys/jvm/late");
  host_.AddFile("/sys/jvm/late/release");
  host_.SetContents("/sys/jvm/late/release", late);
  Home("/sys/jvm/plain", "JAVA_VERSION=\"17\"");
  EXPECT_EQ(Find(), 0);
  // The late version lies past the part read: as if it had none.
  EXPECT_EQ(HomesTried(),
            (std::vector<std::string>{"/opt/app", "/sys/jvm/early", "/sys/jvm/plain", "/sys/jvm/late"}));
  // The late file is read once, as 65536 bytes from offset 0, however large the file is.
  EXPECT_TRUE(std::count(host_.Calls().begin(), host_.Calls().end(),
                         "ReadFileBytes(\"/sys/jvm/late/release\", 0, 65536) = 65536") == 1);
}

TEST_F(RuntimeFolderSearch, AHomeTooLongOnceResolvedIsPassedOver) {
  // 261 characters, one more than kMaxPath, so the resolved home cannot fit the path buffer.
  std::string deep = "/" + std::string(kMaxPath, 'd');
  Home(deep);
  Library(deep);
  host_.AddLink("/sys/jvm/deep", deep);
  Home("/sys/jvm/short");
  Library("/sys/jvm/short");
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "/sys/jvm/short/lib/server/libjvm.so");
}

// Which folders the tools' variables and $HOME name. A relative or empty
// value counts as unset; with no usable $HOME only the tools' own variables
// name a folder.
struct VariablesCase {
  // The case name, which also names the generated test.
  const char* name;
  // The variables to set; any variable not listed stays unset.
  std::vector<std::pair<std::string, std::string>> env;
  std::string current;               // SDKMAN's current link resolved, or empty
  std::vector<std::string> folders;  // after the system's
};

// Reuses the fixture's host and helpers, and adds the table's row as the parameter.
class ToolVariables : public RuntimeFolderSearch, public ::testing::WithParamInterface<VariablesCase> {};

TEST_P(ToolVariables, NameTheToolsFolders) {
  for (const auto& [name, value] : GetParam().env) host_.SetEnv(name, value);
  // No home exists, so the search runs through every step and each resolve and listing shows in
  // the call log.
  EXPECT_EQ(Find(), 0);
  std::vector<std::string> resolved = Resolved();
  std::vector<std::string> expectedResolved;
  // When the tools' folders are known, the current link is resolved first, then the default.
  if (!GetParam().current.empty()) expectedResolved.push_back(GetParam().current);
  expectedResolved.push_back("/sys/default-java");
  EXPECT_EQ(resolved, expectedResolved);
  // The system's folders are listed in every case, and always before the tools' folders.
  std::vector<std::string> folders = {"/sys/jvm", "/sys/opt"};
  folders.insert(folders.end(), GetParam().folders.begin(), GetParam().folders.end());
  EXPECT_EQ(FoldersListed(), folders);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolVariables,
    ::testing::Values(
        VariablesCase{"HomeOnly",
                      {{"HOME", "/h"}},
                      "/h/.sdkman/candidates/java/current",
                      {"/h/.sdkman/candidates/java", "/h/.asdf/installs/java", "/h/.local/share/mise/installs/java",
                       "/h/.jdks"}},
        VariablesCase{"ToolsOwnFolders",
                      {{"HOME", "/h"},
                       {"SDKMAN_DIR", "/s"},
                       {"ASDF_DATA_DIR", "/a"},
                       {"MISE_DATA_DIR", "/m"}},
                      "/s/candidates/java/current",
                      {"/s/candidates/java", "/a/installs/java", "/m/installs/java", "/h/.jdks"}},
        VariablesCase{"CandidatesFolderBeforeSdkmanDir",
                      {{"SDKMAN_CANDIDATES_DIR", "/c"}, {"SDKMAN_DIR", "/s"}},
                      "/c/java/current",
                      {"/c/java"}},
        VariablesCase{"NoHome", {}, "", {}},
        VariablesCase{"EmptyHome", {{"HOME", ""}}, "", {}},
        VariablesCase{"RelativeHome", {{"HOME", "home/u"}}, "", {}},
        VariablesCase{"RelativeOrEmptyToolVariables",
                      {{"HOME", "/h"}, {"SDKMAN_DIR", "sdk"}, {"ASDF_DATA_DIR", ""}, {"MISE_DATA_DIR", "./m"}},
                      "/h/.sdkman/candidates/java/current",
                      {"/h/.sdkman/candidates/java", "/h/.asdf/installs/java", "/h/.local/share/mise/installs/java",
                       "/h/.jdks"}},
        VariablesCase{"NoHomeButToolVariables",
                      {{"ASDF_DATA_DIR", "/a"}},
                      "",
                      {"/a/installs/java"}}),
    [](const ::testing::TestParamInfo<VariablesCase>& info) { return info.param.name; });

TEST_F(RuntimeFolderSearch, EachHomeAndWhatBecameOfItIsTraced) {
  host_.AddFile("/logs", true);
  host_.SetEnv("QUENLET_TRACE", "/logs/t");
  Home("/sys/jvm/java-17", "JAVA_VERSION=\"17.0.9\"");
  host_.AddLink("/sys/jvm/java-1.17", "/sys/jvm/java-17");
  Home("/sys/jvm/java-21", "JAVA_VERSION=\"21\"");
  // A library of another machine than this build's (x86 on every build but x86's own).
  const bool x86 = kPosixConventions.library.machine == 3;
  Library("/sys/jvm/java-21", x86 ? ElfHeader(2, 1, 62) : ElfHeader(1, 1, 3));
  Trace trace(host_);
  // With a trace passed in, each home and what became of it is written to the file that
  // QUENLET_TRACE names.
  EXPECT_EQ(FindJavaRuntime(host_, path_, kMaxPath, &trace), 0);
  const std::string text = host_.Appended("/logs/t");
  // The default link leads nowhere; the two folder entries that resolve to one home give one line
  // with its version and one line saying it was tried already; java-21's foreign library is
  // reported with the machine it was built for.
  for (const char* line : {
           "system runtime: the distribution's default \"/sys/default-java\": missing, or its links go round\n",
           "system runtime: home \"/sys/jvm/java-17\" from folder entry \"/sys/jvm/java-17\": tried already\n",
           "system runtime: home \"/sys/jvm/java-21\" from folder entry \"/sys/jvm/java-21\", version 21\n",
           "system runtime \"/sys/jvm/java-21/lib/server/libjvm.so\": built for ",
           "system runtime: home \"/sys/jvm/java-17\" from folder entry \"/sys/jvm/java-1.17\", version 17.0.9\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  }
}

}  // namespace
}  // namespace quenlet
