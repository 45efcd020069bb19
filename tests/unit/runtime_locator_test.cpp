// The runtime locator against the fake host: the three sources in order, the
// byte-wise version rule, every length limit, and every key and search handle
// closed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "java/runtime_locator.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/library_headers.h"

namespace quenlet {
namespace {

// Drives FindJavaRuntime against a FakeHost that records every host call as a line of text. Each
// test arranges files, environment values, registry values and system homes, runs a search, and
// checks the return value (1 found, 0 not), the path written and often the exact call lines.
// Sources come in order: beside the launcher, the registered RuntimeLib, JAVA_HOME, then the
// host's system homes. A candidate is taken only if it exists, fits 259 characters and carries
// this build's library header, while the registered RuntimeLib is taken as stored. The
// RuntimeLocator fixture checks after each of its tests that every key and search was closed and
// that nothing was written past kMaxPath.
const char kJavaKey[] = "Software\\JavaSoft\\Java Runtime Environment";
const char kApp[] = "C:\\App";
// kBundled is the first candidate beside a launcher in kApp. kHomeJre and kHomeBin are the first
// two candidates below kHome, in the order the default host tries them.
const char kBundled[] = "C:\\App\\jre\\bin\\client\\jvm.dll";
const char kHome[] = "C:\\jdk";
const char kHomeJre[] = "C:\\jdk\\jre\\bin\\client\\jvm.dll";
const char kHomeBin[] = "C:\\jdk\\bin\\client\\jvm.dll";
const char kRegistered[] = "C:\\Registered\\bin\\client\\jvm.dll";

// A folder path of exactly length characters: "C:\" then x's.
std::string FolderOfLength(size_t length) { return "C:\\" + std::string(length - 3, 'x'); }

// The default FakeHost tries client layouts before server ones, as the Win32 table does, and
// reports a 260-byte module-name buffer. Suites derived from this fixture inherit its constructor
// and TearDown checks.
class RuntimeLocator : public ::testing::Test {
 protected:
  // Filling the buffer with '#' lets TearDown see any byte written past kMaxPath. It also makes
  // the result readable only through the terminator the locator itself writes.
  RuntimeLocator() {
    host_.SetModuleFileName(std::string(kApp) + "\\quenlet.exe");
    std::memset(buffer_, '#', sizeof buffer_);
  }
  // Runs after every test of this fixture and of the suites derived from it, so a source that
  // gives up midway must still have closed its keys and search handles, and the fake must count no
  // bad close.
  void TearDown() override {
    EXPECT_EQ(host_.OpenKeys(), 0);
    EXPECT_EQ(host_.OpenSearches(), 0);
    EXPECT_EQ(host_.BadCloses(), 0);
    // Bytes kMaxPath to kMaxPath + 15 must still hold '#': with a capacity of kMaxPath, the
    // terminator included, the locator may touch only the first kMaxPath bytes.
    for (size_t i = kMaxPath; i < sizeof buffer_; ++i) ASSERT_EQ(buffer_[i], '#') << "written past the buffer at " << i;
  }
  // Stores CurrentVersion under kJavaKey and RuntimeLib under the subkey named by the version.
  // That name goes through c_str(), so it stops at the first zero byte: a stored "1.4.2" plus
  // terminator names subkey "1.4.2".
  void Register(const std::string& version, const std::string& runtimeLib) {
    host_.SetValue(kJavaKey, "CurrentVersion", version);
    host_.SetValue(std::string(kJavaKey) + "\\" + version.c_str(), "RuntimeLib", runtimeLib);
  }
  // Puts the first two Win32 layouts below kHome in place, so a search that falls through to
  // JAVA_HOME ends at kHomeJre, the first of them.
  void HomeWithBothRuntimes() {
    host_.SetEnv("JAVA_HOME", kHome);
    host_.AddFile(kHomeJre);
    host_.AddFile(kHomeBin);
  }
  // The capacity passed is kMaxPath, not sizeof buffer_, which keeps the 16-byte guard band
  // outside what the locator may write.
  int Find() { return FindJavaRuntime(host_, buffer_, kMaxPath); }
  std::string Found() const { return buffer_; }
  // Whether an operation of that name, or a call of that exact line, was made.
  bool Called(const std::string& operation) const {
    for (const std::string& name : host_.CallNames()) {
      if (name == operation) return true;
    }
    for (const std::string& call : host_.Calls()) {
      if (call == operation) return true;
    }
    return false;
  }

  // Holds every file, value and recorded call for one test; TearDown reads its open-key and
  // open-search counts.
  FakeHost host_;
  char buffer_[kMaxPath + 16];  // the runtime path and a guard band
};

// A registered runtime and JAVA_HOME are both present, yet the first candidate beside the launcher
// ends the search, so no registry or environment call is made at all.
TEST_F(RuntimeLocator, RuntimeBesideTheLauncherComesFirst) {
  host_.AddFile(kBundled);
  Register("1.5.0", kRegistered);
  HomeWithBothRuntimes();
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kBundled);
  // The search handle is closed before the first 512 bytes of the file are read for its header; a
  // fake file with no contents set still passes that read.
  EXPECT_EQ(host_.Calls(), (std::vector<std::string>{
                               "GetModuleFileNameA(null, 260)",
                               "FindFirstFileA(\"C:\\App\\jre\\bin\\client\\jvm.dll\") = search1",
                               "FindClose(search1)",
                               "ReadFileBytes(\"C:\\App\\jre\\bin\\client\\jvm.dll\", 0, 512) = 0",
                           }));
}

// The second AddFile argument makes the entry a folder, as with the trace folder further down. A
// folder at the candidate path is taken just as a file would be.
TEST_F(RuntimeLocator, AFolderNamedLikeTheLibraryCounts) {
  host_.AddFile(kBundled, true);
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kBundled);
}

// Both Win32 layouts beside the launcher are missing, so the registry is read. CurrentVersion gets
// a 10-byte buffer, RuntimeLib 260 bytes, and the subkey is closed before the key it was opened
// from. JAVA_HOME is not consulted.
TEST_F(RuntimeLocator, RegisteredRuntimeIsReadWithExactCallsAndClosedInnerFirst) {
  Register("1.4", kRegistered);
  HomeWithBothRuntimes();
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kRegistered);
  EXPECT_EQ(host_.Calls(),
            (std::vector<std::string>{
                "GetModuleFileNameA(null, 260)",
                "FindFirstFileA(\"C:\\App\\jre\\bin\\client\\jvm.dll\") = invalid",
                "FindFirstFileA(\"C:\\App\\jre\\bin\\server\\jvm.dll\") = invalid",
                "RegOpenKeyExA(HKLM, \"Software\\JavaSoft\\Java Runtime Environment\", 0, 0x20019) = 0 -> key1",
                "RegQueryValueExA(key1, \"CurrentVersion\", null, 10) = 0",
                "RegOpenKeyExA(key1, \"1.4\", 0, 0x20019) = 0 -> key2",
                "RegQueryValueExA(key2, \"RuntimeLib\", null, 260) = 0",
                "RegCloseKey(key2)",
                "RegCloseKey(key1)",
            }));
}

// RuntimeLib is returned without a FindFirstFileA on it, and the search stops there: the
// environment is never read.
TEST_F(RuntimeLocator, RegisteredPathIsNotTestedForExistence) {
  Register("1.5.0", "C:\\nowhere\\jvm.dll");
  HomeWithBothRuntimes();
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), "C:\\nowhere\\jvm.dll");
  EXPECT_FALSE(Called("GetEnvironmentVariableA"));
}

// An empty RuntimeLib still counts as found (return 1) and yields a zero-length path.
TEST_F(RuntimeLocator, EmptyRuntimeLibGivesAnEmptyPath) {
  Register("1.4", "");
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), "");
}

// One CurrentVersion value. used says whether its RuntimeLib, kRegistered, wins over JAVA_HOME,
// which would give kHomeJre.
struct VersionCase {
  const char* name;
  std::string stored;  // the bytes of CurrentVersion
  bool used;
};

class VersionRule : public RuntimeLocator, public ::testing::WithParamInterface<VersionCase> {};

// CurrentVersion is compared byte by byte with "1.4". "10" passes because '0' sorts after '.',
// "1.10" fails at its third byte where '1' is below '4', and "1" and the empty string fail as they
// end first.
TEST_P(VersionRule, OnlyVersionsNotOrderedBefore14AreUsed) {
  const VersionCase& c = GetParam();
  host_.SetValue(kJavaKey, "CurrentVersion", c.stored);
  // The subkey is named through c_str(), so values stored with a terminator still name the subkey
  // without it.
  host_.SetValue(std::string(kJavaKey) + "\\" + c.stored.c_str(), "RuntimeLib", kRegistered);
  HomeWithBothRuntimes();
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), c.used ? kRegistered : kHomeJre);
}

// CurrentVersion is read into 10 bytes. Nine characters with a terminator, or ten without, fit;
// ten with a terminator (11 bytes) or eleven bytes do not. The high-byte case passing shows bytes
// compare as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionRule,
    ::testing::Values(VersionCase{"Equal", "1.4", true}, VersionCase{"Longer", "1.4.2", true},
                      VersionCase{"Later", "1.5.0", true}, VersionCase{"Ten", "10", true},
                      VersionCase{"Two", "2", true}, VersionCase{"Earlier", "1.3.1", false},
                      VersionCase{"OneTen", "1.10", false}, VersionCase{"EndsFirst", "1", false},
                      VersionCase{"Empty", "", false},
                      VersionCase{"StoredWithTerminator", std::string("1.4.2", 6), true},
                      VersionCase{"NineCharactersAndTerminator", std::string("1.4.2_100", 10), true},
                      VersionCase{"TenCharactersUnterminated", "1.4.2_1000", true},
                      VersionCase{"TenCharactersAndTerminator", std::string("1.4.2_1000", 11), false},
                      VersionCase{"ElevenBytes", "1.4.2_10000", false},
                      VersionCase{"HighByteSortsLast", "\xE9", true}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// First run: CurrentVersion names a subkey that does not exist. Second run, on the same host: the
// subkey exists but has no RuntimeLib. Both fall through to JAVA_HOME, and TearDown checks that
// every key opened on the way was closed.
TEST_F(RuntimeLocator, MissingVersionKeyOrRuntimeLibLeadsOnToJavaHome) {
  host_.SetValue(kJavaKey, "CurrentVersion", "1.6");
  HomeWithBothRuntimes();
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kHomeJre);

  host_.AddKey(std::string(kJavaKey) + "\\1.6");  // the subkey, still without RuntimeLib
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kHomeJre);
}

// A failed read is handled like a missing value: the search moves on to JAVA_HOME and the keys are
// still closed.
TEST_F(RuntimeLocator, FailedRegistryReadsLeadOnToJavaHome) {
  Register("1.6", kRegistered);
  HomeWithBothRuntimes();
  host_.FailCall("RegQueryValueExA", 2);  // CurrentVersion reads, RuntimeLib does not
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kHomeJre);
}

struct RuntimeLibCase {
  const char* name;
  std::string stored;
  bool used;
};

class RuntimeLibLimits : public RuntimeLocator, public ::testing::WithParamInterface<RuntimeLibCase> {};

// RuntimeLib is read into 260 bytes. 259 characters fit with or without a stored terminator, while
// 260 leave no room for one, stored or added. The expected path goes through c_str(), so it is the
// value up to its first zero byte.
TEST_P(RuntimeLibLimits, AValueIsUsedOnlyWhenItFitsWithItsTerminator) {
  Register("1.4", GetParam().stored);
  // Only the second JAVA_HOME layout exists, so a rejected RuntimeLib ends at kHomeBin, which
  // cannot be mistaken for a used value.
  host_.SetEnv("JAVA_HOME", kHome);
  host_.AddFile(kHomeBin);
  ASSERT_EQ(Find(), 1);
  if (GetParam().used) {
    EXPECT_EQ(Found(), std::string(GetParam().stored.c_str()));
  } else {
    EXPECT_EQ(Found(), kHomeBin);
  }
}

// The embedded-zero value is 9 bytes; the path is cut at the zero to "C:\a", and that still counts
// as used.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RuntimeLibLimits,
    ::testing::Values(RuntimeLibCase{"Chars259AndTerminator", FolderOfLength(259) + std::string(1, '\0'), true},
                      RuntimeLibCase{"Chars259Unterminated", FolderOfLength(259), true},
                      RuntimeLibCase{"Chars260Unterminated", FolderOfLength(260), false},
                      RuntimeLibCase{"Chars260AndTerminator", FolderOfLength(260) + std::string(1, '\0'), false},
                      RuntimeLibCase{"EmbeddedZeroCutsThePath", std::string("C:\\a\0junk", 9), true}),
    [](const ::testing::TestParamInfo<RuntimeLibCase>& info) { return info.param.name; });

// Worked limits: "\jre\bin\client\jvm.dll" adds 23 characters and "\bin\client\jvm.dll" adds 19.
// So 236 + 23 = 259 fits but 237 + 23 = 260 does not, and 240 + 19 = 259 fits but 241 + 19 = 260
// does not.
struct HomeCase {
  const char* name;
  size_t length;
  bool jreFits;  // "\jre\bin\client\jvm.dll" still fits 259 characters
  bool binFits;  // "\bin\client\jvm.dll" still fits
};

class JavaHomeLimits : public RuntimeLocator, public ::testing::WithParamInterface<HomeCase> {};

// Both layouts exist below the home, so the first one that fits its length wins; when neither fits
// the search returns 0, since no other source is set.
TEST_P(JavaHomeLimits, CandidatesLongerThan259CharactersDoNotExist) {
  const HomeCase& c = GetParam();
  std::string home = FolderOfLength(c.length);
  host_.SetEnv("JAVA_HOME", home);
  host_.AddFile(home + "\\jre\\bin\\client\\jvm.dll");
  host_.AddFile(home + "\\bin\\client\\jvm.dll");
  int found = Find();
  if (c.jreFits) {
    ASSERT_EQ(found, 1);
    EXPECT_EQ(Found(), home + "\\jre\\bin\\client\\jvm.dll");
  } else if (c.binFits) {
    ASSERT_EQ(found, 1);
    EXPECT_EQ(Found(), home + "\\bin\\client\\jvm.dll");
  } else {
    EXPECT_EQ(found, 0);
  }
}

// L259 and L260 are read whole but fit no layout. L10000 exceeds JAVA_HOME's 262-byte read. All
// three end in 0.
INSTANTIATE_TEST_SUITE_P(Lengths, JavaHomeLimits,
                         ::testing::Values(HomeCase{"L236", 236, true, true}, HomeCase{"L237", 237, false, true},
                                           HomeCase{"L240", 240, false, true}, HomeCase{"L241", 241, false, false},
                                           HomeCase{"L259", 259, false, false}, HomeCase{"L260", 260, false, false},
                                           HomeCase{"L10000", 10000, false, false}),
                         [](const ::testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

TEST_F(RuntimeLocator, JavaHomeSecondCandidateWhenTheFirstIsMissing) {
  host_.SetEnv("JAVA_HOME", kHome);
  host_.AddFile(kHomeBin);
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kHomeBin);
}

// A trailing separator is not trimmed, so both candidates hold a doubled backslash and match
// nothing.
TEST_F(RuntimeLocator, JavaHomeIsUsedVerbatim) {
  host_.SetEnv("JAVA_HOME", "C:\\jdk\\");
  Find();
  EXPECT_TRUE(Called("FindFirstFileA(\"C:\\jdk\\\\jre\\bin\\client\\jvm.dll\") = invalid"));
  EXPECT_TRUE(Called("FindFirstFileA(\"C:\\jdk\\\\bin\\client\\jvm.dll\") = invalid"));
}

// JAVA_HOME set with its double quotes names the folder between them; the
// length rule applies to that folder. Any other quote is kept, and names no file.
// The four win32 layouts below base, in the order tested.
std::vector<std::string> AllLayouts(const std::string& base) {
  // Order is jre client, bin client, jre server, bin server, the Win32 order below a home that
  // SearchOrder spells out.
  return {base + "\\jre\\bin\\client\\jvm.dll", base + "\\bin\\client\\jvm.dll",
          base + "\\jre\\bin\\server\\jvm.dll", base + "\\bin\\server\\jvm.dll"};
}

struct QuotedHomeCase {
  const char* name;
  std::string value;
  std::string found;                // empty: nothing found
  std::vector<std::string> tested;  // the candidates tested, in order
};

class QuotedJavaHome : public RuntimeLocator, public ::testing::WithParamInterface<QuotedHomeCase> {};

// Three runtimes exist: kHomeBin, the second layout below a 240-character folder, and one below a
// folder whose name holds a quote. Each case names which one is reached, if any.
TEST_P(QuotedJavaHome, QuotesAroundTheWholeValueAreDropped) {
  const QuotedHomeCase& c = GetParam();
  host_.SetEnv("JAVA_HOME", c.value);
  host_.AddFile(kHomeBin);
  host_.AddFile(FolderOfLength(240) + "\\bin\\client\\jvm.dll");
  host_.AddFile("C:\\j\"dk\\bin\\client\\jvm.dll");  // a folder whose name holds a quote
  EXPECT_EQ(Find(), c.found.empty() ? 0 : 1);
  if (!c.found.empty()) {
    EXPECT_EQ(Found(), c.found);
  }
  std::vector<std::string> tested;
  for (const std::string& call : host_.Calls()) {
    // Candidates under C:\App are dropped, which removes those beside the launcher. substr(16,
    // ...) skips "FindFirstFileA(" and the opening quote (15 + 1 characters) and ends before the
    // closing quote and parenthesis.
    if (call.rfind("FindFirstFileA(", 0) == 0 && call.find("C:\\App") == std::string::npos) {
      tested.push_back(call.substr(16, call.rfind("\")") - 16));
    }
  }
  EXPECT_EQ(tested, c.tested);
  // Read with room for the quotes: the size needed when even that is too small.
  size_t read = c.value.size() < 262 ? c.value.size() : c.value.size() + 1;
  EXPECT_TRUE(Called("GetEnvironmentVariableA(\"JAVA_HOME\", 262) = " + std::to_string(read)));
}

// Quotes are dropped only when the value both starts and ends with one and is longer than a single
// quote. A lone quote, or only a leading one, stays in the path and all four layouts are tried. ""
// leaves an empty folder and nothing is tested. With a trailing separator before the closing
// quote, the separator is kept and no layout matches.
INSTANTIATE_TEST_SUITE_P(
    Values, QuotedJavaHome,
    ::testing::Values(
        QuotedHomeCase{"Quoted", "\"C:\\jdk\"", kHomeBin, {kHomeJre, kHomeBin}},
        QuotedHomeCase{"QuotedWithTrailingSeparator", "\"C:\\jdk\\\"", "", AllLayouts("C:\\jdk\\")},
        QuotedHomeCase{"LoneQuote", "\"", "", AllLayouts("\"")},
        QuotedHomeCase{"EmptyBetweenQuotes", "\"\"", "", {}},
        QuotedHomeCase{"OnlyLeadingQuote", "\"C:\\jdk", "", AllLayouts("\"C:\\jdk")},
        QuotedHomeCase{"QuoteInside", "C:\\j\"dk", "C:\\j\"dk\\bin\\client\\jvm.dll",
                       {"C:\\j\"dk\\jre\\bin\\client\\jvm.dll", "C:\\j\"dk\\bin\\client\\jvm.dll"}},
        // 240 characters between the quotes: the second layout still fits
        // 259, as it does for the same folder unquoted.
        QuotedHomeCase{"Quoted240", "\"" + FolderOfLength(240) + "\"", FolderOfLength(240) + "\\bin\\client\\jvm.dll",
                       {FolderOfLength(240) + "\\bin\\client\\jvm.dll"}},
        // 259 between the quotes is read whole; no layout fits below it.
        QuotedHomeCase{"Quoted259", "\"" + FolderOfLength(259) + "\"", "", {}},
        // 260 between them is too long, as 260 unquoted is.
        QuotedHomeCase{"Quoted260", "\"" + FolderOfLength(260) + "\"", "", {}},
        QuotedHomeCase{"Unquoted260", FolderOfLength(260), "", {}}),
    [](const ::testing::TestParamInfo<QuotedHomeCase>& info) { return info.param.name; });

// Appended returns what Trace wrote to the file named by QUENLET_TRACE, whose folder the fake
// holds. One line reports the dropped quotes, another the candidate taken.
TEST_F(RuntimeLocator, QuotedJavaHomeIsTraced) {
  host_.AddFile("C:\\logs", true);
  host_.SetEnv("QUENLET_TRACE", "C:\\logs\\t");
  host_.SetEnv("JAVA_HOME", "\"C:\\jdk\"");
  host_.AddFile(kHomeBin);
  Trace trace(host_);
  ASSERT_EQ(FindJavaRuntime(host_, buffer_, kMaxPath, &trace), 1);
  std::string text = host_.Appended("C:\\logs\\t");
  EXPECT_NE(text.find(" JAVA_HOME runtime: JAVA_HOME in double quotes, taken without them\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" JAVA_HOME runtime \"C:\\jdk\\bin\\client\\jvm.dll\": taken\n"), std::string::npos) << text;
}

// Unset, empty and runtime-less JAVA_HOME each end in 0. Here the fake holds no registry values
// and no system homes, so nothing after JAVA_HOME can find a runtime.
TEST_F(RuntimeLocator, NothingFoundWithoutJavaHome) {
  EXPECT_EQ(Find(), 0);
  host_.SetEnv("JAVA_HOME", "");
  EXPECT_EQ(Find(), 0);
  host_.SetEnv("JAVA_HOME", kHome);  // holds no runtime
  EXPECT_EQ(Find(), 0);
}

TEST_F(RuntimeLocator, ARuntimeBesideTheLauncherCountsOnlyWhenItsPathFits) {
  // "\jre\bin\client\jvm.dll" adds 23 characters: 236 + 23 fits 259, 237 + 23 does not.
  const struct {
    size_t folderLength;
    bool found;
  } rows[] = {{236, true}, {237, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folderLength);
    // A fresh host is built per row because the launcher's folder differs. The module name, folder
    // plus "\q.exe", is at most 243 characters and fits 260.
    FakeHost host;
    std::string folder = FolderOfLength(row.folderLength);
    host.SetModuleFileName(folder + "\\q.exe");
    host.AddFile(folder + "\\jre\\bin\\client\\jvm.dll");
    host.SetValue(kJavaKey, "CurrentVersion", "1.4");
    host.SetValue(std::string(kJavaKey) + "\\1.4", "RuntimeLib", kRegistered);
    char path[kMaxPath];
    ASSERT_EQ(FindJavaRuntime(host, path, kMaxPath), 1);
    if (row.found) {
      EXPECT_EQ(std::string(path), folder + "\\jre\\bin\\client\\jvm.dll");
    } else {
      EXPECT_STREQ(path, kRegistered);
      // Calls()[1] comes right after GetModuleFileNameA. Because it is already the registry open,
      // neither beside layout (both 23 characters) was searched.
      EXPECT_TRUE(host.Calls().size() > 1 && host.Calls()[1].rfind("RegOpenKeyExA(", 0) == 0)
          << "a candidate that does not fit is not searched for";
    }
    EXPECT_EQ(host.OpenKeys(), 0);
  }
}

// The folder of "D:\quenlet.exe" is taken as "D:", so the candidate has a single separator after
// the drive.
TEST_F(RuntimeLocator, LauncherAtADriveRootLooksBelowThatRoot) {
  host_.SetModuleFileName("D:\\quenlet.exe");
  host_.AddFile("D:\\jre\\bin\\client\\jvm.dll");
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), "D:\\jre\\bin\\client\\jvm.dll");
}

TEST_F(RuntimeLocator, ATruncatedModuleNameIsNotTakenForAFolder) {
  // The name does not fit 260 bytes: its truncated folder would be the wrong one.
  std::string folder = FolderOfLength(250);
  // 250 + 21 = 271 characters, over 260. The file at folder + "\quenl" lies on a cut of that name,
  // yet no FindFirstFileA is made and the registered runtime wins.
  host_.SetModuleFileName(folder + "\\quenlet-launcher.exe");
  host_.AddFile(folder + "\\quenl");
  Register("1.4", kRegistered);
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(Found(), kRegistered);
  EXPECT_FALSE(Called("FindFirstFileA"));
}

// Posix candidates use "/" and libjvm.so. The second search on the same host, after a runtime is
// added beside the launcher, shows that source still outranks JAVA_HOME.
TEST_F(RuntimeLocator, PosixLayout) {
  FakeHost posix(kPosixConventions);
  posix.SetModuleFileName("/opt/app/quenlet");
  posix.SetEnv("JAVA_HOME", "/usr/lib/jvm/jdk");
  posix.AddFile("/usr/lib/jvm/jdk/lib/server/libjvm.so");
  char path[kMaxPath];
  ASSERT_EQ(FindJavaRuntime(posix, path, kMaxPath), 1);
  EXPECT_STREQ(path, "/usr/lib/jvm/jdk/lib/server/libjvm.so");
  posix.AddFile("/opt/app/jre/lib/server/libjvm.so");
  ASSERT_EQ(FindJavaRuntime(posix, path, kMaxPath), 1);
  EXPECT_STREQ(path, "/opt/app/jre/lib/server/libjvm.so");
}

// Each build's whole search, spelled out: with nothing present every candidate
// is tried once, in this order, beside the launcher, below JAVA_HOME and below
// each of the system's runtime homes.
struct SearchOrderCase {
  const char* name;
  const PathConventions* conventions;
  std::string module, javaHome;
  std::vector<std::string> systemHomes;
  std::vector<std::string> candidates;
};

// No fixture: each case builds its own FakeHost with the case's conventions, so RuntimeLocator's
// TearDown checks do not apply here.
class SearchOrder : public ::testing::TestWithParam<SearchOrderCase> {};

// JAVA_HOME and the system homes name folders with nothing in them, so every candidate fails and
// the recorded FindFirstFileA lines are the whole table.
TEST_P(SearchOrder, EveryCandidateIsTriedOnceInTheTableOrder) {
  const SearchOrderCase& c = GetParam();
  FakeHost host(*c.conventions);
  host.SetModuleFileName(c.module);
  host.SetEnv("JAVA_HOME", c.javaHome);
  for (const std::string& home : c.systemHomes) host.AddSystemJavaHome(home);
  char path[kMaxPath];
  EXPECT_EQ(FindJavaRuntime(host, path, kMaxPath), 0);
  std::vector<std::string> tried;
  for (const std::string& call : host.Calls()) {
    if (call.rfind("FindFirstFileA(", 0) == 0) tried.push_back(call);
  }
  std::vector<std::string> expected;
  for (const std::string& candidate : c.candidates) {
    // Quoted renders a candidate the way the fake records it, so expected and recorded lines
    // compare as plain strings.
    expected.push_back("FindFirstFileA(" + Quoted(candidate.c_str()) + ") = invalid");
  }
  EXPECT_EQ(tried, expected);
  // The system's homes are asked for one by one until the host has no more.
  std::vector<std::string> asked;
  for (const std::string& call : host.Calls()) {
    if (call.rfind("GetSystemJavaHome(", 0) == 0) asked.push_back(call);
  }
  // The last query uses index systemHomes.size() and returns 0, ending the loop. With one home,
  // indexes 0 and 1 are asked; with none, only index 0.
  EXPECT_EQ(asked.back(), "GetSystemJavaHome(" + std::to_string(c.systemHomes.size()) + ", 260) = 0");
}

// Set by the build. The Posix tables and kJdk8 insert it as the architecture folder under lib.
const std::string kArch = QUENLET_JDK_ARCH;

// Win32 tries client before server, Win64 and WinArm64 server before client. Beside the launcher
// only the two jre layouts are tried, and below each home four. Posix adds five trailing patterns
// ending in "*", tried after every listed system home.
INSTANTIATE_TEST_SUITE_P(
    Tables, SearchOrder,
    ::testing::Values(
        SearchOrderCase{"Win32",
                        &kWin32Conventions,
                        "C:\\App\\quenlet.exe",
                        "C:\\jdk",
                        {"C:\\system"},
                        {"C:\\App\\jre\\bin\\client\\jvm.dll", "C:\\App\\jre\\bin\\server\\jvm.dll",
                         "C:\\jdk\\jre\\bin\\client\\jvm.dll", "C:\\jdk\\bin\\client\\jvm.dll",
                         "C:\\jdk\\jre\\bin\\server\\jvm.dll", "C:\\jdk\\bin\\server\\jvm.dll",
                         "C:\\system\\jre\\bin\\client\\jvm.dll", "C:\\system\\bin\\client\\jvm.dll",
                         "C:\\system\\jre\\bin\\server\\jvm.dll", "C:\\system\\bin\\server\\jvm.dll"}},
        SearchOrderCase{"Win64",
                        &kWin64Conventions,
                        "C:\\App\\quenlet.exe",
                        "C:\\jdk",
                        {},
                        {"C:\\App\\jre\\bin\\server\\jvm.dll", "C:\\App\\jre\\bin\\client\\jvm.dll",
                         "C:\\jdk\\jre\\bin\\server\\jvm.dll", "C:\\jdk\\bin\\server\\jvm.dll",
                         "C:\\jdk\\jre\\bin\\client\\jvm.dll", "C:\\jdk\\bin\\client\\jvm.dll"}},
        SearchOrderCase{"WinArm64",
                        &kWinArm64Conventions,
                        "C:\\App\\quenlet.exe",
                        "C:\\jdk",
                        {},
                        {"C:\\App\\jre\\bin\\server\\jvm.dll", "C:\\App\\jre\\bin\\client\\jvm.dll",
                         "C:\\jdk\\jre\\bin\\server\\jvm.dll", "C:\\jdk\\bin\\server\\jvm.dll",
                         "C:\\jdk\\jre\\bin\\client\\jvm.dll", "C:\\jdk\\bin\\client\\jvm.dll"}},
        SearchOrderCase{"Posix",
                        &kPosixConventions,
                        "/opt/app/quenlet",
                        "/jdk",
                        {"/usr/lib/jvm/a", "/usr/lib/jvm/b"},
                        {"/opt/app/jre/lib/server/libjvm.so", "/opt/app/jre/lib/" + kArch + "/server/libjvm.so",
                         "/jdk/jre/lib/server/libjvm.so", "/jdk/lib/server/libjvm.so",
                         "/jdk/jre/lib/" + kArch + "/server/libjvm.so", "/jdk/lib/" + kArch + "/server/libjvm.so",
                         "/usr/lib/jvm/a/jre/lib/server/libjvm.so", "/usr/lib/jvm/a/lib/server/libjvm.so",
                         "/usr/lib/jvm/a/jre/lib/" + kArch + "/server/libjvm.so",
                         "/usr/lib/jvm/a/lib/" + kArch + "/server/libjvm.so", "/usr/lib/jvm/b/jre/lib/server/libjvm.so",
                         "/usr/lib/jvm/b/lib/server/libjvm.so", "/usr/lib/jvm/b/jre/lib/" + kArch + "/server/libjvm.so",
                         "/usr/lib/jvm/b/lib/" + kArch + "/server/libjvm.so", "/usr/lib/jvm/*", "/usr/lib64/jvm/*",
                         "/usr/java/*", "/usr/local/java/*", "/opt/java/*"}}),
    [](const ::testing::TestParamInfo<SearchOrderCase>& info) { return info.param.name; });

// kArch must match the compiler's target; targets the test does not know are skipped rather than
// failed.
TEST(JdkArchitecture, IsThisBuildsOwn) {
#if defined(__x86_64__)
  EXPECT_EQ(kArch, "amd64");
#elif defined(__i386__)
  EXPECT_EQ(kArch, "i386");
#elif defined(__aarch64__)
  EXPECT_EQ(kArch, "aarch64");
#else
  GTEST_SKIP() << "no expectation for this architecture";
#endif
}

// Which runtime wins among those present: the first in the table's order.
struct WinnerCase {
  const char* name;
  const PathConventions* conventions;
  std::vector<std::string> present;
  std::string found;  // empty: none
};

// Like SearchOrder, each case builds its own host, so the open-search count is checked inside the
// test.
class Winner : public ::testing::TestWithParam<WinnerCase> {};

// Every case sets JAVA_HOME and one system home, but only the listed files exist, so the winner
// shows how sources and layouts rank.
TEST_P(Winner, TheFirstPresentCandidateIsTaken) {
  const WinnerCase& c = GetParam();
  const bool posix = c.conventions == &kPosixConventions;
  FakeHost host(*c.conventions);
  host.SetModuleFileName(posix ? "/app/quenlet" : "C:\\App\\quenlet.exe");
  host.SetEnv("JAVA_HOME", posix ? "/jdk" : "C:\\jdk");
  host.AddSystemJavaHome(posix ? "/system" : "C:\\system");
  for (const std::string& file : c.present) host.AddFile(file);
  char path[kMaxPath];
  ASSERT_EQ(FindJavaRuntime(host, path, kMaxPath), c.found.empty() ? 0 : 1);
  if (!c.found.empty()) {
    EXPECT_EQ(std::string(path), c.found);
  }
  // Searches opened for earlier candidates must be closed whichever candidate wins.
  EXPECT_EQ(host.OpenSearches(), 0);
}

// The two layouts below a launcher folder, server and client, appended to "C:\App" in the cases.
const char kS64[] = "\\jre\\bin\\server\\jvm.dll";
const char kC64[] = "\\jre\\bin\\client\\jvm.dll";
// The lib/<arch>/server layout, appended to a home or to its jre folder.
const std::string kJdk8 = "/lib/" + kArch + "/server/libjvm.so";

// Below JAVA_HOME, Win64 ranks jre server, bin server, jre client, bin client, and Win32 the same
// with client first. Posix ranks jre/lib/server, lib/server, then the two architecture layouts.
// JAVA_HOME beats the system home, and an architecture folder other than kArch is never looked at.
INSTANTIATE_TEST_SUITE_P(
    Tables, Winner,
    ::testing::Values(
        WinnerCase{"Win64ServerBesideBeforeClient",
                   &kWin64Conventions,
                   {std::string("C:\\App") + kC64, std::string("C:\\App") + kS64},
                   std::string("C:\\App") + kS64},
        WinnerCase{"Win64ClientBesideBeforeJavaHome",
                   &kWin64Conventions,
                   {std::string("C:\\App") + kC64, "C:\\jdk\\bin\\server\\jvm.dll"},
                   std::string("C:\\App") + kC64},
        WinnerCase{"Win64HomeJreServerFirst",
                   &kWin64Conventions,
                   {"C:\\jdk\\bin\\client\\jvm.dll", "C:\\jdk\\jre\\bin\\client\\jvm.dll", "C:\\jdk\\bin\\server\\jvm.dll",
                    "C:\\jdk\\jre\\bin\\server\\jvm.dll"},
                   "C:\\jdk\\jre\\bin\\server\\jvm.dll"},
        WinnerCase{"Win64HomeServerBeforeAnyClient",
                   &kWin64Conventions,
                   {"C:\\jdk\\bin\\client\\jvm.dll", "C:\\jdk\\jre\\bin\\client\\jvm.dll", "C:\\jdk\\bin\\server\\jvm.dll"},
                   "C:\\jdk\\bin\\server\\jvm.dll"},
        WinnerCase{"Win64HomeJreClientBeforeClient",
                   &kWin64Conventions,
                   {"C:\\jdk\\bin\\client\\jvm.dll", "C:\\jdk\\jre\\bin\\client\\jvm.dll"},
                   "C:\\jdk\\jre\\bin\\client\\jvm.dll"},
        WinnerCase{"Win64HomeClientLast", &kWin64Conventions, {"C:\\jdk\\bin\\client\\jvm.dll"},
                   "C:\\jdk\\bin\\client\\jvm.dll"},
        WinnerCase{"Win32ClientBesideBeforeServer",
                   &kWin32Conventions,
                   {std::string("C:\\App") + kS64, std::string("C:\\App") + kC64},
                   std::string("C:\\App") + kC64},
        WinnerCase{"Win32ServerBesideBeforeJavaHome",
                   &kWin32Conventions,
                   {std::string("C:\\App") + kS64, "C:\\jdk\\jre\\bin\\client\\jvm.dll"},
                   std::string("C:\\App") + kS64},
        WinnerCase{"Win32HomeAnyClientBeforeServer",
                   &kWin32Conventions,
                   {"C:\\jdk\\jre\\bin\\server\\jvm.dll", "C:\\jdk\\bin\\server\\jvm.dll", "C:\\jdk\\bin\\client\\jvm.dll"},
                   "C:\\jdk\\bin\\client\\jvm.dll"},
        WinnerCase{"Win32HomeJreServerBeforeServer",
                   &kWin32Conventions,
                   {"C:\\jdk\\bin\\server\\jvm.dll", "C:\\jdk\\jre\\bin\\server\\jvm.dll"},
                   "C:\\jdk\\jre\\bin\\server\\jvm.dll"},
        WinnerCase{"Win32HomeServerLast", &kWin32Conventions, {"C:\\jdk\\bin\\server\\jvm.dll"},
                   "C:\\jdk\\bin\\server\\jvm.dll"},
        WinnerCase{"PosixJdk8BesideTheLauncher", &kPosixConventions, {"/app/jre" + kJdk8, "/jdk/lib/server/libjvm.so"},
                   "/app/jre" + kJdk8},
        WinnerCase{"PosixModernBeforeJdk8Beside",
                   &kPosixConventions,
                   {"/app/jre" + kJdk8, "/app/jre/lib/server/libjvm.so"},
                   "/app/jre/lib/server/libjvm.so"},
        WinnerCase{"PosixHomeModernBeforeJdk8",
                   &kPosixConventions,
                   {"/jdk/jre" + kJdk8, "/jdk" + kJdk8, "/jdk/lib/server/libjvm.so"},
                   "/jdk/lib/server/libjvm.so"},
        WinnerCase{"PosixHomeJreJdk8", &kPosixConventions, {"/jdk" + kJdk8, "/jdk/jre" + kJdk8}, "/jdk/jre" + kJdk8},
        WinnerCase{"PosixHomeJdk8", &kPosixConventions, {"/jdk" + kJdk8}, "/jdk" + kJdk8},
        WinnerCase{"PosixJavaHomeBeforeTheSystemRuntime",
                   &kPosixConventions,
                   {"/system/lib/server/libjvm.so", "/jdk" + kJdk8},
                   "/jdk" + kJdk8},
        WinnerCase{"PosixSystemRuntimeLast", &kPosixConventions, {"/system/lib/server/libjvm.so"},
                   "/system/lib/server/libjvm.so"},
        WinnerCase{"PosixOtherArchitectureIsNotLooked", &kPosixConventions, {"/jdk/lib/sparcv9/server/libjvm.so"},
                   ""}),
    [](const ::testing::TestParamInfo<WinnerCase>& info) { return info.param.name; });

// 64-bit JAVA_HOME lengths: the server layouts add 23 and 19 characters, as
// the client ones do, so a home of 237 to 240 characters reaches only
// "\bin\server\jvm.dll".
TEST(Win64Limits, CandidatesLongerThan259CharactersDoNotExist) {
  const struct {
    size_t length;
    const char* found;  // the layout found, or null
  } rows[] = {{236, "\\jre\\bin\\server\\jvm.dll"}, {237, "\\bin\\server\\jvm.dll"},
              {240, "\\bin\\server\\jvm.dll"},      {241, nullptr},
              {259, nullptr},                       {260, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    FakeHost host(kWin64Conventions);
    host.SetModuleFileName("C:\\App\\quenlet.exe");
    std::string home = FolderOfLength(row.length);
    host.SetEnv("JAVA_HOME", home);
    // homeRuntimes holds the layouts below a home for these conventions. All of them are added, so
    // only the length decides which one is reached.
    for (const char* layout : kWin64Conventions.homeRuntimes) host.AddFile(home + layout);
    char path[kMaxPath];
    // 236 + 23 = 259 reaches jre server. 237 and 240 reach only bin server (256 and 259). From 241
    // nothing fits, and with no other source the result is 0.
    ASSERT_EQ(FindJavaRuntime(host, path, kMaxPath), row.found != nullptr ? 1 : 0);
    if (row.found != nullptr) {
      EXPECT_EQ(std::string(path), home + row.found);
    }
  }
  // Beside the launcher: an exe folder of 236 characters still fits the server layout, 237 no layout.
  for (size_t length : {236, 237}) {
    SCOPED_TRACE(length);
    FakeHost host(kWin64Conventions);
    std::string folder = FolderOfLength(length);
    host.SetModuleFileName(folder + "\\q.exe");
    host.AddFile(folder + "\\jre\\bin\\server\\jvm.dll");
    host.AddFile(folder + "\\jre\\bin\\client\\jvm.dll");
    char path[kMaxPath];
    // 237 + 23 = 260 leaves no layout beside the launcher, and nothing else is set, so the result
    // is 0.
    ASSERT_EQ(FindJavaRuntime(host, path, kMaxPath), length == 236 ? 1 : 0);
    if (length == 236) {
      EXPECT_EQ(std::string(path), folder + "\\jre\\bin\\server\\jvm.dll");
    }
  }
}

// The system's runtime homes, the last source: asked for only when the three
// sources find nothing; a home that does not fit, or below which no layout
// exists (that of a java that is a wrapper script), is passed over.
class SystemRuntime : public ::testing::Test {
 protected:
  // Posix conventions and a launcher folder holding no runtime, so a test reaches the system homes
  // unless it adds another source.
  SystemRuntime() : host_(kPosixConventions) { host_.SetModuleFileName("/opt/app/quenlet"); }
  int Find() { return FindJavaRuntime(host_, path_, kMaxPath); }
  // The GetSystemJavaHome lines in call order, each with its index, buffer size and returned
  // length.
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const std::string& call : host_.Calls()) {
      if (call.rfind("GetSystemJavaHome(", 0) == 0) asked.push_back(call);
    }
    return asked;
  }

  FakeHost host_;
  char path_[kMaxPath];
};

// Each row builds a fresh host holding a working system runtime plus one other source. That
// source's path wins and GetSystemJavaHome is never called. Afterwards the fixture's own host_,
// holding only the system runtime, finds it.
TEST_F(SystemRuntime, NotAskedWhenAnotherSourceFindsARuntime) {
  host_.AddSystemJavaHome("/usr/lib/jvm/system");
  host_.AddFile("/usr/lib/jvm/system/lib/server/libjvm.so");
  const struct {
    const char* name;
    void (*arrange)(FakeHost&);
  } sources[] = {
      {"beside", [](FakeHost& host) { host.AddFile("/opt/app/jre/lib/server/libjvm.so"); }},
      {"registered",
       [](FakeHost& host) {
         // The registered source is read under Posix conventions as well, using the same key and
         // value names.
         host.SetValue(kJavaKey, "CurrentVersion", "17");
         host.SetValue(std::string(kJavaKey) + "\\17", "RuntimeLib", "/registered/libjvm.so");
       }},
      {"JAVA_HOME",
       [](FakeHost& host) {
         host.SetEnv("JAVA_HOME", "/jdk");
         host.AddFile("/jdk/lib/server/libjvm.so");
       }},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    FakeHost host(kPosixConventions);
    host.SetModuleFileName("/opt/app/quenlet");
    host.AddSystemJavaHome("/usr/lib/jvm/system");
    host.AddFile("/usr/lib/jvm/system/lib/server/libjvm.so");
    source.arrange(host);
    char path[kMaxPath];
    ASSERT_EQ(FindJavaRuntime(host, path, kMaxPath), 1);
    EXPECT_STRNE(path, "/usr/lib/jvm/system/lib/server/libjvm.so");
    for (const std::string& name : host.CallNames()) EXPECT_NE(name, "GetSystemJavaHome");
  }
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "/usr/lib/jvm/system/lib/server/libjvm.so");
}

// GetSystemJavaHome returns the length of a home that fits: 4 for "/usr", 17 for
// "/usr/lib/jvm/jdk8". For tooLong, 261 characters, it returns the size needed, 262. The fourth
// home is never asked, because the third already holds jre/lib/<arch>/server.
TEST_F(SystemRuntime, HomesWithoutALayoutOrTooLongArePassedOver) {
  host_.AddSystemJavaHome("/usr");  // /usr/bin/java, a wrapper script
  host_.AddFile("/usr/bin/java");
  std::string tooLong = "/" + std::string(kMaxPath, 'h');
  host_.AddSystemJavaHome(tooLong);
  host_.AddFile(tooLong + "/lib/server/libjvm.so");
  host_.AddSystemJavaHome("/usr/lib/jvm/jdk8");
  host_.AddFile("/usr/lib/jvm/jdk8/jre" + kJdk8);
  host_.AddSystemJavaHome("/usr/lib/jvm/default-java");
  host_.AddFile("/usr/lib/jvm/default-java/lib/server/libjvm.so");
  ASSERT_EQ(Find(), 1);
  EXPECT_EQ(std::string(path_), "/usr/lib/jvm/jdk8/jre" + kJdk8);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"GetSystemJavaHome(0, 260) = 4", "GetSystemJavaHome(1, 260) = 262",
                                               "GetSystemJavaHome(2, 260) = 17"}));
}

TEST_F(SystemRuntime, AHomeWhoseRuntimePathDoesNotFitIsPassedOver) {
  // 250 characters fit a path buffer, but none of its layouts does.
  std::string longHome = "/" + std::string(249, 'h');
  host_.AddSystemJavaHome(longHome);
  // 1 + 249 + 21 = 271 characters, past the 259 a candidate may have, so the search moves on to
  // default-java.
  host_.AddFile(longHome + "/lib/server/libjvm.so");
  host_.AddSystemJavaHome("/usr/lib/jvm/default-java");
  host_.AddFile("/usr/lib/jvm/default-java/lib/server/libjvm.so");
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "/usr/lib/jvm/default-java/lib/server/libjvm.so");
}

// With no home, the single query returns 0. A failing GetSystemJavaHome then ends the source as if
// no home were left, though /srv/jdk holds a runtime.
TEST_F(SystemRuntime, NothingFoundWhenTheHostHasNoHomeOrFails) {
  EXPECT_EQ(Find(), 0);
  EXPECT_EQ(Asked(), std::vector<std::string>{"GetSystemJavaHome(0, 260) = 0"});

  host_.AddSystemJavaHome("/srv/jdk");
  host_.AddFile("/srv/jdk/lib/server/libjvm.so");
  host_.FailCall("GetSystemJavaHome");
  EXPECT_EQ(Find(), 0);
}

// The system's homes on Windows: those PATH gives first, then those the
// installers recorded, newest first; each home tried once.
class WindowsSystemRuntime : public ::testing::Test {
 protected:
  // Win64 conventions: the jre server layout is the first tried for any home, which is what
  // HomesTried keys on.
  WindowsSystemRuntime() : host_(kWin64Conventions) { host_.SetModuleFileName("C:\\App\\quenlet.exe"); }
  void TearDown() override {
    EXPECT_EQ(host_.OpenKeys(), 0);
    EXPECT_EQ(host_.OpenSearches(), 0);
  }
  // Stores a kRegSz value with its terminator appended, as the installers' values are read here.
  void Install(const std::string& key, const std::string& value, const std::string& home) {
    host_.SetValue(key, value, home + std::string(1, '\0'), kRegSz);
  }
  int Find() { return FindJavaRuntime(host_, path_, kMaxPath); }
  // The homes whose layouts were tried, in order.
  std::vector<std::string> HomesTried() const { return host_.HomesTried("\\jre\\bin\\server\\jvm.dll"); }

  FakeHost host_;
  char path_[kMaxPath];
};

// jdk-17 is given by PATH and also recorded under JavaSoft, yet it is tried only once. The Temurin
// value ends with a separator, but the home is tried without it. Only zulu-11 holds a runtime, at
// its bin server layout.
TEST_F(WindowsSystemRuntime, PathFirstThenTheInstallersNewestFirstEachHomeOnce) {
  host_.AddSystemJavaHome("C:\\Program Files\\Java\\jdk-17", "C:\\ProgramData\\Oracle\\Java\\javapath");
  Install("SOFTWARE\\JavaSoft\\JDK\\17.0.9", "JavaHome", "C:\\Program Files\\Java\\jdk-17");  // the same home
  Install("SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI", "Path", "C:\\Temurin\\jdk-21\\");
  Install("HKCU\\SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath", "C:\\Users\\u\\zulu-11");
  host_.AddFile("C:\\Users\\u\\zulu-11\\bin\\server\\jvm.dll");
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "C:\\Users\\u\\zulu-11\\bin\\server\\jvm.dll");
  // Beside the launcher, then the home on PATH, then the installers' ones
  // newest first, the home recorded again for Oracle's JDK 17 not again.
  EXPECT_EQ(HomesTried(), (std::vector<std::string>{"C:\\App", "C:\\Program Files\\Java\\jdk-17",
                                                    "C:\\Temurin\\jdk-21", "C:\\Users\\u\\zulu-11"}));
}

// JAVA_HOME's client runtime beats an installed server runtime, and the installers' keys are never
// enumerated.
TEST_F(WindowsSystemRuntime, TheSpecifiedSourcesStillComeFirst) {
  Install("SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", "C:\\jdk21");
  host_.AddFile("C:\\jdk21\\bin\\server\\jvm.dll");
  host_.SetEnv("JAVA_HOME", "C:\\home");
  host_.AddFile("C:\\home\\bin\\client\\jvm.dll");
  ASSERT_EQ(Find(), 1);
  EXPECT_STREQ(path_, "C:\\home\\bin\\client\\jvm.dll");
  EXPECT_FALSE(std::any_of(host_.Calls().begin(), host_.Calls().end(),
                           [](const std::string& call) { return call.find("RegEnumKeyExA") == 0; }));
}

// Under Posix conventions, an installer's value naming /jdk, which holds a runtime, leads nowhere
// and the search returns 0. No call line may contain "SOFTWARE".
TEST_F(WindowsSystemRuntime, NotReadWhereTheBuildKeepsNoInstallersKeys) {
  FakeHost posix(kPosixConventions);
  posix.SetModuleFileName("/opt/app/quenlet");
  posix.SetValue("SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", "/jdk" + std::string(1, '\0'), kRegSz);
  posix.AddFile("/jdk/lib/server/libjvm.so");
  char path[kMaxPath];
  EXPECT_EQ(FindJavaRuntime(posix, path, kMaxPath), 0);
  for (const std::string& call : posix.Calls()) EXPECT_EQ(call.find("SOFTWARE"), std::string::npos) << call;
}

// A library built for another machine is passed over as if missing, at every
// candidate that is tested for existence; the search takes the next one. The
// registered RuntimeLib is used as it is.
struct ForeignCase {
  const char* name;
  const PathConventions* conventions;
  // Extra setup for the case, or null when none is needed.
  void (*arrange)(FakeHost&);
  std::vector<std::string> foreign;  // present, built for another machine
  std::vector<std::string> native;   // present, built for this one
  std::string found;
};

// A header for this build's machine, and one for another.
std::string NativeHeader(const PathConventions& c) {
  // A PE header when the conventions name kPe, an ELF header otherwise, both from the build's own
  // library machine fields.
  const LibraryMachine& m = c.library;
  return m.format == LibraryFormat::kPe ? PeHeader(m.machine) : ElfHeader(m.elfClass, m.elfData, m.machine);
}
std::string ForeignHeader(const PathConventions& c) {
  const LibraryMachine& m = c.library;
  // Any PE machine other than 0x8664 gets 0x8664 as its foreign one, so a WinArm64 build's foreign
  // header also carries 0x8664. The ELF foreign header flips the class between 1 and 2 and keeps
  // data and machine.
  if (m.format == LibraryFormat::kPe) return PeHeader(m.machine == 0x8664 ? 0x014C : 0x8664);
  return ElfHeader(m.elfClass == 2 ? 1 : 2, m.elfData, m.machine);
}

class ForeignLibrary : public ::testing::TestWithParam<ForeignCase> {};

// Each foreign file that is not the result must leave a trace line starting with its quoted path
// and ": built for ". The registered RuntimeLib, taken despite a foreign header, is exempt.
TEST_P(ForeignLibrary, IsPassedOverForTheNextCandidate) {
  const ForeignCase& c = GetParam();
  const bool posix = c.conventions == &kPosixConventions;
  FakeHost host(*c.conventions);
  host.SetModuleFileName(posix ? "/app/quenlet" : "C:\\App\\quenlet.exe");
  // The trace folder exists, so the Trace writes to the QUENLET_TRACE file that Appended reads
  // back.
  host.AddFile(posix ? "/trace" : "C:\\trace", true);
  host.SetEnv("QUENLET_TRACE", posix ? "/trace/t" : "C:\\trace\\t");
  if (c.arrange != nullptr) c.arrange(host);
  for (const std::string& file : c.foreign) {
    host.AddFile(file);
    host.SetContents(file, ForeignHeader(*c.conventions));
  }
  for (const std::string& file : c.native) {
    host.AddFile(file);
    host.SetContents(file, NativeHeader(*c.conventions));
  }
  Trace trace(host);
  char path[kMaxPath];
  ASSERT_EQ(FindJavaRuntime(host, path, kMaxPath, &trace), c.found.empty() ? 0 : 1);
  if (!c.found.empty()) {
    EXPECT_EQ(std::string(path), c.found);
  }
  std::string text = host.Appended(posix ? "/trace/t" : "C:\\trace\\t");
  for (const std::string& file : c.foreign) {
    if (file == c.found) continue;
    EXPECT_NE(text.find(Quoted(file.c_str()) + ": built for "), std::string::npos) << file << " in\n" << text;
  }
  EXPECT_EQ(host.OpenKeys(), 0);
}

// With both Win32 layouts beside the launcher foreign, the search falls to the registered value. A
// foreign bin server layout on PATH leads to the home's next layout, and there is none. Installer
// cases try the newest, 21 before 17, and move to the older one when it is foreign.
INSTANTIATE_TEST_SUITE_P(
    EverySource, ForeignLibrary,
    ::testing::Values(
        ForeignCase{"Win64BesideTheLauncher", &kWin64Conventions, nullptr,
                    {"C:\\App\\jre\\bin\\server\\jvm.dll"},
                    {"C:\\App\\jre\\bin\\client\\jvm.dll"},
                    "C:\\App\\jre\\bin\\client\\jvm.dll"},
        ForeignCase{"Win32BesideTheLauncherThenTheRegistered", &kWin32Conventions,
                    [](FakeHost& host) {
                      host.SetValue(kJavaKey, "CurrentVersion", "1.8");
                      host.SetValue(std::string(kJavaKey) + "\\1.8", "RuntimeLib", "C:\\registered\\jvm.dll");
                    },
                    {"C:\\App\\jre\\bin\\client\\jvm.dll", "C:\\App\\jre\\bin\\server\\jvm.dll"},
                    {},
                    "C:\\registered\\jvm.dll"},
        ForeignCase{"RegisteredRuntimeLibIsUsedAsItIs", &kWin64Conventions,
                    [](FakeHost& host) {
                      host.SetValue(kJavaKey, "CurrentVersion", "1.8");
                      host.SetValue(std::string(kJavaKey) + "\\1.8", "RuntimeLib", "C:\\jre8\\bin\\client\\jvm.dll");
                    },
                    {"C:\\jre8\\bin\\client\\jvm.dll"},
                    {},
                    "C:\\jre8\\bin\\client\\jvm.dll"},
        ForeignCase{"WinArm64X64BesideTheLauncherThenArm64BelowJavaHome", &kWinArm64Conventions,
                    [](FakeHost& host) { host.SetEnv("JAVA_HOME", "C:\\jdk-arm64"); },
                    {"C:\\App\\jre\\bin\\server\\jvm.dll"},
                    {"C:\\jdk-arm64\\bin\\server\\jvm.dll"},
                    "C:\\jdk-arm64\\bin\\server\\jvm.dll"},
        ForeignCase{"WinArm64OnlyX64RuntimesInstalled", &kWinArm64Conventions,
                    [](FakeHost& host) {
                      host.SetValue("SOFTWARE\\Microsoft\\JDK\\17.0.9.8\\hotspot\\MSI", "Path",
                                    "C:\\x64\\jdk-17\\" + std::string(1, '\0'), kRegSz);
                    },
                    {"C:\\App\\jre\\bin\\server\\jvm.dll", "C:\\x64\\jdk-17\\bin\\server\\jvm.dll"},
                    {},
                    ""},
        ForeignCase{"WinArm64InstalledX64ThenArm64", &kWinArm64Conventions,
                    [](FakeHost& host) {
                      host.SetValue("SOFTWARE\\Microsoft\\JDK\\21.0.5.11\\hotspot\\MSI", "Path",
                                    "C:\\x64\\jdk-21\\" + std::string(1, '\0'), kRegSz);
                      host.SetValue("SOFTWARE\\Microsoft\\JDK\\17.0.9.8\\hotspot\\MSI", "Path",
                                    "C:\\arm64\\jdk-17\\" + std::string(1, '\0'), kRegSz);
                    },
                    {"C:\\x64\\jdk-21\\bin\\server\\jvm.dll"},
                    {"C:\\arm64\\jdk-17\\bin\\server\\jvm.dll"},
                    "C:\\arm64\\jdk-17\\bin\\server\\jvm.dll"},
        ForeignCase{"Win64BelowJavaHome", &kWin64Conventions,
                    [](FakeHost& host) { host.SetEnv("JAVA_HOME", "C:\\jre8-x86"); },
                    {"C:\\jre8-x86\\bin\\client\\jvm.dll"},
                    {},
                    ""},
        ForeignCase{"Win64BelowJavaHomeThenAnInstalledRuntime", &kWin64Conventions,
                    [](FakeHost& host) {
                      host.SetEnv("JAVA_HOME", "C:\\jre8-x86");
                      host.SetValue("SOFTWARE\\JavaSoft\\JDK\\21", "JavaHome", "C:\\jdk21" + std::string(1, '\0'), kRegSz);
                    },
                    {"C:\\jre8-x86\\bin\\client\\jvm.dll"},
                    {"C:\\jdk21\\bin\\server\\jvm.dll"},
                    "C:\\jdk21\\bin\\server\\jvm.dll"},
        ForeignCase{"Win32OnPathThenTheNextLayoutOfTheSameHome", &kWin32Conventions,
                    [](FakeHost& host) { host.AddSystemJavaHome("C:\\jdk", "C:\\jdk\\bin"); },
                    {"C:\\jdk\\bin\\server\\jvm.dll"},
                    {},
                    ""},
        ForeignCase{"Win32NewestInstalledRuntimeThenAnOlderOne", &kWin32Conventions,
                    [](FakeHost& host) {
                      host.SetValue("SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI", "Path",
                                    "C:\\x64\\jdk-21\\" + std::string(1, '\0'), kRegSz);
                      host.SetValue("SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path",
                                    "C:\\x86\\jdk-17\\" + std::string(1, '\0'), kRegSz);
                    },
                    {"C:\\x64\\jdk-21\\bin\\server\\jvm.dll"},
                    {"C:\\x86\\jdk-17\\bin\\server\\jvm.dll"},
                    "C:\\x86\\jdk-17\\bin\\server\\jvm.dll"},
        ForeignCase{"PosixBesideTheLauncherAndBelowJavaHome", &kPosixConventions,
                    [](FakeHost& host) {
                      host.SetEnv("JAVA_HOME", "/jdk");
                      host.AddSystemJavaHome("/usr/lib/jvm/default-java");
                    },
                    {"/app/jre/lib/server/libjvm.so", "/jdk/lib/server/libjvm.so"},
                    {"/usr/lib/jvm/default-java/lib/server/libjvm.so"},
                    "/usr/lib/jvm/default-java/lib/server/libjvm.so"}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quenlet
