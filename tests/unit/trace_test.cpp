// The launch trace against the fake host: what each decision writes, that a
// trace changes no call the launcher makes, and that with QUENLET_TRACE unset
// the only extra call is the one environment read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/trace.h"
#include "launcher/launch_sequence.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/fake_jni.h"
#include "tests/fakes/library_headers.h"

namespace quenlet {
namespace {

// The directory C:\logs is added as a folder in each traced setup, so appends to this file can
// succeed.
const char kTraceFile[] = "C:\\logs\\trace.txt";
// The exact call the fake host records when QUENLET_TRACE is unset: a 260-byte buffer and a result
// of 0.
const char kEnvRead[] = "GetEnvironmentVariableA(\"QUENLET_TRACE\", 260) = 0";
const char kJavaKey[] = "Software\\JavaSoft\\Java Runtime Environment";
// The runtime beside the launcher, at jre\bin\client under the exe folder.
const char kBundled[] = "C:\\App\\jre\\bin\\client\\jvm.dll";

// Splits the trace into lines without their '\n'. Text that does not end in '\n' fails the check
// below. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the trace ends in the middle of a line";
  return lines;
}

TEST(TraceSetting, UnsetOrEmptyIsOffAfterOneEnvironmentRead) {
  // Both an empty value and no variable at all must leave the trace off.
  for (const char* value : std::vector<const char*>{"", nullptr}) {
    FakeHost host;
    if (value != nullptr) host.SetEnv("QUENLET_TRACE", value);
    Trace trace(host);
    EXPECT_FALSE(trace.On());
    EXPECT_EQ(Active(trace), nullptr);
    trace.Line("nothing");
    // Neither Active nor Line on an inactive trace may reach the host. The constructor's
    // environment read is the only call.
    EXPECT_EQ(host.Calls(), std::vector<std::string>{kEnvRead});
  }
}

TEST(TraceSetting, LinesStartWithTheMillisecondsSinceTheStart) {
  FakeHost host;
  host.AddFile("C:\\logs", true);
  host.SetEnv("QUENLET_TRACE", kTraceFile);
  // The clock starts at 4294967000 and advances 250 per read. The second line's read, 4294967500,
  // wraps to 204, yet the line still shows 500, so the elapsed time is taken modulo 2^32.
  host.SetClock(4294967000u, 250);  // wraps between the lines
  Trace trace(host);
  ASSERT_TRUE(trace.On());
  trace.Line("first");
  trace.Line("second");
  EXPECT_EQ(host.Appended(kTraceFile), "250 first\n500 second\n");
  // One clock read comes at construction, and each line takes one read and one append. No file is
  // opened beforehand.
  EXPECT_EQ(host.CallNames(), (std::vector<std::string>{"GetEnvironmentVariableA", "GetTickCount", "GetTickCount",
                                                        "AppendToFile", "GetTickCount", "AppendToFile"}));
}

// The path is far longer than the 260-byte buffer of the first environment read, yet the whole
// path is used to name the file.
TEST(TraceSetting, APathLongerThanAPathBufferIsReadWhole) {
  FakeHost host;
  std::string path = "C:\\" + std::string(400, 'd') + "\\trace.txt";
  host.AddFile("C:\\" + std::string(400, 'd'), true);
  host.SetEnv("QUENLET_TRACE", path);
  Trace trace(host);
  trace.Line("x");
  // No clock is set here, so every reading is 0 and the line begins "0 ".
  EXPECT_EQ(host.Appended(path), "0 x\n");
}

// Every append fails; Line must still return normally, and nothing is retried or kept for later.
TEST(TraceSetting, AFileThatCannotBeWrittenIsIgnored) {
  FakeHost host;
  host.SetEnv("QUENLET_TRACE", kTraceFile);
  host.AddFile("C:\\logs", true);
  host.FailCall("AppendToFile");
  Trace trace(host);
  trace.Line("lost");
  trace.Line("lost too");
  EXPECT_EQ(host.Appended(kTraceFile), "");
}

struct QuoteCase {
  std::string text;
  std::string quoted;
};

// Each byte outside printable ASCII, and the double quote itself, becomes \x with two uppercase
// hex digits. A backslash stays as it is.
TEST(TraceQuote, EscapesEverythingButPrintableAsciiAndTheQuote) {
  const QuoteCase cases[] = {
      {"", "\"\""},
      {"C:\\Program Files\\x", "\"C:\\Program Files\\x\""},
      {"say \"hi\"", "\"say \\x22hi\\x22\""},
      {"a\tb\r\nc", "\"a\\x09b\\x0D\\x0Ac\""},
      {"caf\xE9 \x7F\xFF", "\"caf\\xE9 \\x7F\\xFF\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.quoted;
  FakeHost host;
  host.AddFile("C:\\logs", true);
  host.SetEnv("QUENLET_TRACE", kTraceFile);
  Trace trace(host);
  // The parts of a line are text, numbers and quoted values. A null quoted value prints as the
  // bare word null, a signed value keeps its minus sign, and 4294967295u shows as unsigned.
  trace.Line({"a ", InQuotes(static_cast<const char*>(nullptr)), " ", -12, " ", 4294967295u, " ", InQuotes("\"")});
  EXPECT_EQ(host.Appended(kTraceFile), "0 a null -12 4294967295 \"\\x22\"\n");
}

// A launch scene: what the machine holds besides C:\App\quenlet.exe, and the
// trace lines that must appear, in this order, among the others.
struct Scene {
  const char* name;
  // Prepares the host and the fake JVM before the launch. The exe path is already set, and the
  // trace setting is made after this runs.
  std::function<void(FakeHost&, FakeJvm&)> set;
  // Must appear as a subsequence of the trace. Other lines may come between them.
  std::vector<std::string> lines;
};

struct Launch {
  std::vector<std::string> calls;
  // Each line loses its leading "0 " because this fake clock never advances.
  std::vector<std::string> trace;  // without the milliseconds
  std::vector<FakeHost::Dialog> dialogs;
};

// The trace is made before RunLauncher, so its environment read is the host's first recorded call.
// When off, Active gives null and the launcher is run as if untraced.
Launch RunScene(const Scene& scene, bool traced) {
  FakeHost host;
  FakeJvm jvm(host);
  host.SetModuleFileName("C:\\App\\quenlet.exe");
  scene.set(host, jvm);
  host.AddFile("C:\\logs", true);
  if (traced) host.SetEnv("QUENLET_TRACE", kTraceFile);
  Trace trace(host);
  // Every scene, failing ones included, must give status 0.
  EXPECT_EQ(RunLauncher(host, ArgumentList("one \"two three\""), Active(trace)), 0);
  Launch launch{host.Calls(), {}, host.Dialogs()};
  for (const std::string& line : Lines(host.Appended(kTraceFile))) {
    EXPECT_EQ(line.compare(0, 2, "0 "), 0) << line;
    launch.trace.push_back(line.substr(2));
  }
  return launch;
}

// The calls a trace adds: the environment read, the clock, the writes, the
// question why a load failed, and whether main left an exception. Asking for
// the heap value's type is the one argument a trace changes.
std::vector<std::string> WithoutTraceCalls(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (std::string call : calls) {
    if (call.find("\"QUENLET_TRACE\"") != std::string::npos || call.rfind("GetTickCount(", 0) == 0 ||
        call.rfind("AppendToFile(", 0) == 0 || call.rfind("LoadLibraryError(", 0) == 0 ||
        call.rfind("ExceptionCheck(", 0) == 0) {
      continue;
    }
    // `"maxheap", type,` is exactly 16 characters, the same as its replacement, so the slice can
    // be replaced in place.
    size_t type = call.find("\"maxheap\", type,");
    if (type != std::string::npos) call.replace(type, 16, "\"maxheap\", null,");
    kept.push_back(call);
  }
  return kept;
}

// Puts a loadable jvm.dll beside the launcher and one jar in C:\App\lib.
void Bundle(FakeHost& host, FakeJvm& jvm) {
  host.AddFile(kBundled);
  jvm.InstallAt(kBundled);
  host.AddFile("C:\\App\\lib\\app.jar");
}

// With an empty runtimeLib, the per-version key is never created.
void Register(FakeHost& host, const std::string& version, const std::string& runtimeLib) {
  host.SetValue(kJavaKey, "CurrentVersion", version);
  if (!runtimeLib.empty()) host.SetValue(std::string(kJavaKey) + "\\" + version, "RuntimeLib", runtimeLib);
}

const char kNotFound[] = "dialog \"Java not found.\" \"Cannot find compatible Java VM.\"";

// Within each folder, jars join the class path sorted by name (a.jar before b.jar). The exe folder
// comes first, then build, then lib. With no jars, the class path "C:\App;;" keeps an empty entry
// for each folder. The DLL folder is two levels above jvm.dll: C:\App\jre\bin\client\jvm.dll gives
// C:\App\jre\bin, and C:\Java\jvm.dll gives C:\. The registered CurrentVersion is ordered as text,
// which puts "1.10" before "1.4".
const Scene kScenes[] = {
    {"Bundled",
     [](FakeHost& host, FakeJvm& jvm) {
       Bundle(host, jvm);
       host.AddFile("C:\\App\\build\\b.jar");
       host.AddFile("C:\\App\\build\\a.jar");
       // A DWORD of 512 becomes the option -Xmx512m. A missing key or unreadable value gives the
       // 64 MB default, and a string-typed value's three bytes "25\0" read little-endian give 0x32
       // + 0x35 * 256 = 13618.
       host.SetValueDword("Software\\Korvane", "maxheap", 512);
     },
     {"arguments 2: \"one\" \"two three\"", "exe folder \"C:\\App\"", "jar folder \"C:\\App\\build\": 2 jars",
      "jar folder \"C:\\App\\lib\": 1 jars",
      "class path \"C:\\App;C:\\App\\build\\a.jar;C:\\App\\build\\b.jar;C:\\App\\lib\\app.jar\"",
      "heap 512 MB: value maxheap, type 4, 4 bytes",
      "runtime beside the launcher \"C:\\App\\jre\\bin\\client\\jvm.dll\": taken", "DLL folder \"C:\\App\\jre\\bin\"",
      "library \"C:\\App\\jre\\bin\\client\\jvm.dll\" loaded", "option 1 \"-Xmx512m\"",
      "option 2 \"-Djava.class.path=C:\\App;C:\\App\\build\\a.jar;C:\\App\\build\\b.jar;C:\\App\\lib\\app.jar\"",
      "option 3 \"-Djava.io.tmpdir=C:\\App\\temp\"", "JNI_CreateJavaVM returned 0",
      "FindClass \"com/fernwickdale/korvane/apps/Quenlet\": found", "GetStaticMethodID main: found",
      "argument array: made", "calling main", "main returned", "DestroyJavaVM returned", "exit status 0"}},
    {"MainThrows",
     [](FakeHost& host, FakeJvm& jvm) {
       Bundle(host, jvm);
       // An exception left pending by main is only traced: the VM is still destroyed and the
       // status stays 0.
       jvm.ThrowFromMain();
     },
     {"calling main", "main returned with an exception pending", "DestroyJavaVM returned", "exit status 0"}},
    {"NothingFound", [](FakeHost&, FakeJvm&) {},
     {"jar folder \"C:\\App\\build\": missing or no match", "jar folder \"C:\\App\\lib\": missing or no match",
      "class path \"C:\\App;;\"", "heap 64 MB: default, key \"Software\\Korvane\" not opened, error 2",
      "runtime beside the launcher \"C:\\App\\jre\\bin\\client\\jvm.dll\": missing",
      "registered runtime: key \"Software\\JavaSoft\\Java Runtime Environment\" not opened, error 2",
      "JAVA_HOME runtime: JAVA_HOME unset or empty", "system runtime: none", kNotFound, "exit status 0"}},
    {"HeapString",
     [](FakeHost& host, FakeJvm&) { host.SetValue("Software\\Korvane", "maxheap", std::string("25\0", 3), 1); },
     {"heap 13618 MB: value maxheap, type 1, 3 bytes"}},
    {"HeapTooLarge",
     [](FakeHost& host, FakeJvm&) { host.SetValue("Software\\Korvane", "maxheap", std::string(5, '\1')); },
     {"heap 64 MB: default, value maxheap not read, error 234, 5 bytes"}},
    {"HeapValueMissing", [](FakeHost& host, FakeJvm&) { host.AddKey("Software\\Korvane"); },
     {"heap 64 MB: default, value maxheap not read, error 2"}},
    {"VersionTooLong", [](FakeHost& host, FakeJvm&) { Register(host, "1.4.2_1234567", ""); },
     {"registered runtime: value CurrentVersion not read, error 234, 13 bytes",
      "JAVA_HOME runtime: JAVA_HOME unset or empty"}},
    {"CurrentVersionMissing", [](FakeHost& host, FakeJvm&) { host.AddKey(kJavaKey); },
     {"registered runtime: value CurrentVersion not read, error 2"}},
    {"VersionBefore14", [](FakeHost& host, FakeJvm&) { Register(host, "1.10", "C:\\j\\jvm.dll"); },
     {"registered runtime: version \"1.10\" ordered before \"1.4\"", kNotFound}},
    {"VersionKeyMissing", [](FakeHost& host, FakeJvm&) { host.SetValue(kJavaKey, "CurrentVersion", "1.5"); },
     {"registered runtime: key of version \"1.5\" not opened, error 2"}},
    {"RuntimeLibMissing", [](FakeHost& host, FakeJvm&) { host.AddKey(std::string(kJavaKey) + "\\1.5"),
                                                          host.SetValue(kJavaKey, "CurrentVersion", "1.5"); },
     {"registered runtime: value RuntimeLib not read, error 2"}},
    {"RuntimeLibTooLarge",
     [](FakeHost& host, FakeJvm&) { Register(host, "1.5", std::string(300, 'x')); },
     {"registered runtime: value RuntimeLib not read, error 234, 300 bytes"}},
    {"RuntimeLibFillsTheBuffer",
     [](FakeHost& host, FakeJvm&) { Register(host, "1.5", std::string(260, 'x')); },
     {"registered runtime: value RuntimeLib of 260 bytes does not fit 260 bytes with its terminator"}},
    {"RegisteredTakenButNotLoadable",
     [](FakeHost& host, FakeJvm&) { Register(host, "1.6.0", std::string("C:\\Java\\jvm.dll\0", 16)); },
     {"registered runtime \"C:\\Java\\jvm.dll\": taken, version \"1.6.0\"", "DLL folder \"C:\\\"",
      "library \"C:\\Java\\jvm.dll\" not loaded: \"error 126\"", "dialog \"Error\" \"Can't load jvm.dll.\"",
      "exit status 0"}},
    {"JavaHomeSecondCandidate",
     [](FakeHost& host, FakeJvm& jvm) {
       // The jre\bin\client candidate is tried first and is missing, so bin\client is taken. In
       // the next scene, "D:\" plus 235 letters is 238 bytes; adding the 23 bytes of
       // \jre\bin\client\jvm.dll and a terminator exceeds 260, while the 19-byte
       // \bin\client\jvm.dll fits and is only missing.
       host.SetEnv("JAVA_HOME", "D:\\jdk");
       host.AddFile("D:\\jdk\\bin\\client\\jvm.dll");
       jvm.InstallAt("D:\\jdk\\bin\\client\\jvm.dll");
     },
     {"JAVA_HOME runtime \"D:\\jdk\\jre\\bin\\client\\jvm.dll\": missing",
      "JAVA_HOME runtime \"D:\\jdk\\bin\\client\\jvm.dll\": taken", "DLL folder \"D:\\jdk\\bin\"",
      "library \"D:\\jdk\\bin\\client\\jvm.dll\" loaded"}},
    {"JavaHomeCandidateTooLong",
     [](FakeHost& host, FakeJvm&) { host.SetEnv("JAVA_HOME", "D:\\" + std::string(235, 'h')); },
     {"JAVA_HOME runtime \"D:\\" + std::string(235, 'h') + "\\jre\\bin\\client\\jvm.dll\": too long for 260 bytes",
      "JAVA_HOME runtime \"D:\\" + std::string(235, 'h') + "\\bin\\client\\jvm.dll\": missing", kNotFound}},
    {"JavaHomeTooLong", [](FakeHost& host, FakeJvm&) { host.SetEnv("JAVA_HOME", std::string(5000, 'h')); },
     {"JAVA_HOME runtime: JAVA_HOME of 5000 bytes too long for 260 bytes", kNotFound}},
    {"SystemRuntime",
     [](FakeHost& host, FakeJvm& jvm) {
       // A 300-byte home is rejected for length and the search goes on. The second home is
       // reported with the PATH entry it came from, and it is used only if a jvm.dll is found
       // under it.
       host.AddSystemJavaHome(std::string(300, 's'));
       host.AddSystemJavaHome("D:\\sys", "D:\\links");
       host.AddFile("D:\\sys\\bin\\client\\jvm.dll");
       jvm.InstallAt("D:\\sys\\bin\\client\\jvm.dll");
     },
     {"JAVA_HOME runtime: JAVA_HOME unset or empty", "system runtime: a home of 300 bytes too long for 260 bytes",
      "system runtime: home \"D:\\sys\" from PATH entry \"D:\\links\"",
      "system runtime \"D:\\sys\\jre\\bin\\client\\jvm.dll\": missing",
      "system runtime \"D:\\sys\\bin\\client\\jvm.dll\": taken", "library \"D:\\sys\\bin\\client\\jvm.dll\" loaded"}},
    {"InstalledRuntime",
     [](FakeHost& host, FakeJvm& jvm) {
       host.AddSystemJavaHome("D:\\jdk");
       host.SetValue("SOFTWARE\\JavaSoft\\JDK\\11", "JavaHome", "x", 3);
       host.SetValue("HKCU\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI", "Path",
                     std::string("D:\\jdk\\\0", 8), 1);
       host.SetValue("SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI", "Path",
                     std::string("D:\\t17\\\0", 8), 1);
       host.AddFile("D:\\t17\\bin\\server\\jvm.dll");
       jvm.InstallAt("D:\\t17\\bin\\server\\jvm.dll");
     },
     {"system runtime: home \"D:\\jdk\" from the system's default",
      "system runtime: HKLM\\SOFTWARE\\JavaSoft\\JDK\\11 value JavaHome: not a string, passed over",
      "system runtime: home \"D:\\jdk\" from HKCU\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.5.11\\hotspot\\MSI value "
      "Path: tried already",
      "system runtime: home \"D:\\t17\" from HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.9.9\\hotspot\\MSI value Path",
      "system runtime \"D:\\t17\\bin\\server\\jvm.dll\": taken"}},
    {"LibraryForAnotherMachine",
     [](FakeHost& host, FakeJvm& jvm) {
       host.AddFile(kBundled);
       // The bundled file's header names another machine than the process, so it is passed over
       // even though it exists, and JAVA_HOME's runtime is taken instead.
       host.SetContents(kBundled, PeHeader(0x8664));
       host.SetEnv("JAVA_HOME", "D:\\jdk");
       host.AddFile("D:\\jdk\\bin\\client\\jvm.dll");
       jvm.InstallAt("D:\\jdk\\bin\\client\\jvm.dll");
     },
     {"runtime beside the launcher \"C:\\App\\jre\\bin\\client\\jvm.dll\": built for x64 (PE machine 0x8664), not "
      "for this process's x86 (PE machine 0x014c): passed over",
      "JAVA_HOME runtime \"D:\\jdk\\bin\\client\\jvm.dll\": taken"}},
    {"NoExeFolder", [](FakeHost& host, FakeJvm&) { host.SetModuleFileName("quenlet.exe"); },
     {"exe folder unknown: the module file name is missing, too long or has no separator", "class path \";;\"",
      "runtime beside the launcher: no exe folder"}},
    {"ExeFolderTooLongForTheRuntime",
     [](FakeHost& host, FakeJvm&) { host.SetModuleFileName("C:\\" + std::string(240, 'a') + "\\quenlet.exe"); },
     {"jar folder \"C:\\" + std::string(240, 'a') + "\\build\": missing or no match",
      "runtime beside the launcher \"C:\\" + std::string(240, 'a') +
          "\\jre\\bin\\client\\jvm.dll\": too long for 260 bytes"}},
    {"NoCreateJavaVM",
     [](FakeHost& host, FakeJvm&) {
       host.AddFile(kBundled);
       // A module at the bundled path that lacks JNI_CreateJavaVM: loading succeeds, and the
       // missing export gives the "Cannot load Java VM." dialog.
       host.AddModule(kBundled, &host);
     },
     {"library \"C:\\App\\jre\\bin\\client\\jvm.dll\" loaded", "JNI_CreateJavaVM not exported",
      "dialog \"Error\" \"Cannot load Java VM.\"", "exit status 0"}},
    {"VmNotCreated",
     [](FakeHost& host, FakeJvm& jvm) {
       Bundle(host, jvm);
       // Creation fails after all three options are traced. No VM exists, so no DestroyJavaVM line
       // is expected.
       jvm.Fail(FakeJvm::kCreate);
     },
     {"option 3 \"-Djava.io.tmpdir=C:\\App\\temp\"", "JNI_CreateJavaVM returned -1",
      "dialog \"Error\" \"Cannot load Java VM.\"", "exit status 0"}},
    {"NoMainClass",
     [](FakeHost& host, FakeJvm& jvm) {
       Bundle(host, jvm);
       // Once the VM exists, each later failure still ends with DestroyJavaVM, as this one and the
       // next two do.
       jvm.Fail(FakeJvm::kFindMainClass);
     },
     {"FindClass \"com/fernwickdale/korvane/apps/Quenlet\": null", "dialog \"Error\" \"Cannot find main class.\"",
      "DestroyJavaVM returned", "exit status 0"}},
    {"NoMainMethod",
     [](FakeHost& host, FakeJvm& jvm) {
       Bundle(host, jvm);
       jvm.Fail(FakeJvm::kGetStaticMethodID);
     },
     {"GetStaticMethodID main: null", "dialog \"Error\" \"Cannot find main method.\"", "DestroyJavaVM returned"}},
    {"NoArgumentArray",
     [](FakeHost& host, FakeJvm& jvm) {
       Bundle(host, jvm);
       jvm.Fail(FakeJvm::kNewObjectArray);
     },
     {"argument array: not made", "dialog \"Error\" \"Error initializing options.\"", "DestroyJavaVM returned"}},
};

class TracedLaunch : public ::testing::TestWithParam<Scene> {};

TEST_P(TracedLaunch, SaysWhatHappenedInOrder) {
  std::vector<std::string> trace = RunScene(GetParam(), true).trace;
  size_t at = 0;
  for (const std::string& expected : GetParam().lines) {
    // The search starts just past the previous match, so the expected lines must appear in order.
    auto found = std::find(trace.begin() + static_cast<std::ptrdiff_t>(at), trace.end(), expected);
    ASSERT_NE(found, trace.end()) << "missing or out of order: " << expected << "\nin:\n"
                                  << ::testing::PrintToString(trace);
    at = static_cast<size_t>(found - trace.begin()) + 1;
  }
}

// Dialogs are compared by text only. The untraced run must append nothing.
TEST_P(TracedLaunch, ChangesNoCallAndNoDialog) {
  Launch on = RunScene(GetParam(), true);
  Launch off = RunScene(GetParam(), false);
  EXPECT_EQ(WithoutTraceCalls(on.calls), WithoutTraceCalls(off.calls));
  ASSERT_EQ(on.dialogs.size(), off.dialogs.size());
  for (size_t i = 0; i < on.dialogs.size(); ++i) EXPECT_EQ(on.dialogs[i].text, off.dialogs[i].text);
  EXPECT_TRUE(off.trace.empty());
}

// The untraced run must equal a run with no trace argument at all, preceded only by the one
// environment read.
TEST_P(TracedLaunch, OffIsTodaysCallsAfterOneEnvironmentRead) {
  Launch off = RunScene(GetParam(), false);
  // The same launch with no trace object at all.
  FakeHost host;
  FakeJvm jvm(host);
  host.SetModuleFileName("C:\\App\\quenlet.exe");
  GetParam().set(host, jvm);
  RunLauncher(host, ArgumentList("one \"two three\""));
  std::vector<std::string> expected = {kEnvRead};
  expected.insert(expected.end(), host.Calls().begin(), host.Calls().end());
  EXPECT_EQ(off.calls, expected);
}

// Each instance is named after its scene.
INSTANTIATE_TEST_SUITE_P(Scenes, TracedLaunch, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

// No C:\logs folder is added here and every append fails, yet the calls after filtering, the call
// to main and the absence of any dialog must match the untraced Bundled launch.
TEST(TracedLaunchWrites, AFileThatCannotBeWrittenChangesNothing) {
  const Scene& scene = kScenes[0];
  std::vector<std::string> off = WithoutTraceCalls(RunScene(scene, false).calls);
  FakeHost host;
  FakeJvm jvm(host);
  host.SetModuleFileName("C:\\App\\quenlet.exe");
  scene.set(host, jvm);
  host.SetEnv("QUENLET_TRACE", kTraceFile);
  host.FailCall("AppendToFile");
  Trace trace(host);
  RunLauncher(host, ArgumentList("one \"two three\""), Active(trace));
  EXPECT_EQ(WithoutTraceCalls(host.Calls()), off);
  EXPECT_TRUE(jvm.MainCalled());
  EXPECT_TRUE(host.Dialogs().empty());
}

// (The native hostile-input suite runs 10,000 real jars with the trace on.)
TEST(TracedLaunchWrites, ThousandsOfJarsAndALongCommandLineGiveWholeLines) {
  FakeHost host;
  FakeJvm jvm(host);
  host.SetModuleFileName("C:\\App\\quenlet.exe");
  Bundle(host, jvm);
  host.AddFile("C:\\logs", true);
  for (int i = 0; i < 2000; ++i) host.AddFile("C:\\App\\build\\jar" + std::to_string(i) + ".jar");
  host.SetEnv("QUENLET_TRACE", kTraceFile);
  Trace trace(host);
  // 32767 bytes including one byte outside ASCII and one double quote, so the whole command line
  // passes through Quote.
  std::string tail(32767, 'a');
  tail[100] = '\xFF';
  tail[200] = '"';
  RunLauncher(host, ArgumentList(tail.c_str()), Active(trace));
  std::vector<std::string> lines = Lines(host.Appended(kTraceFile));
  ASSERT_GE(lines.size(), 5u);
  // The quote opens quoting to the end: one argument, the quote left out.
  std::string argument = tail.substr(0, 200) + tail.substr(201);
  EXPECT_EQ(lines[0], "0 arguments 1: " + Quote(argument));
  // lines[1] is the exe folder. The 2000 jars are counted in one line.
  EXPECT_EQ(lines[2], "0 jar folder \"C:\\App\\build\": 2000 jars");
  // lines[4] is the class path. Each jar entry, such as ";C:\App\build\jar0.jar", takes at least
  // 22 bytes, so the line must far exceed 40000 bytes and still arrive whole.
  EXPECT_GT(lines[4].size(), 2000u * 20);
  EXPECT_TRUE(jvm.MainCalled());
}

}  // namespace
}  // namespace quenlet
