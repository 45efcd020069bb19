// The Java VM's hooks: the kept text of the VM's start, the options that hand
// the hooks over, and what the hooks do with the VM's text and its abort
// before, during and after the start (against the fake host's output).
#include "java/vm_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "java/vm_invocation.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/fake_jni.h"

namespace quenlet {
namespace {

const std::size_t kKept = KeptText::kKeptBytes;

std::string Kept(const KeptText& kept) {
  std::string text(kKept, '\0');
  text.resize(kept.CopyTo(&text[0]));
  return text;
}

std::string Pattern(std::size_t size, char first) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

struct KeptCase {
  const char* name;
  std::vector<std::string> writes;
};

class KeptTextTest : public ::testing::TestWithParam<KeptCase> {};

// Whatever the writes, the kept text is the last kKept bytes of all of them.
TEST_P(KeptTextTest, KeepsExactlyTheLastBytes) {
  static KeptText kept;  // 16 KiB of slots: not on the stack
  kept.Clear();
  std::string all;
  for (const std::string& write : GetParam().writes) {
    kept.Append(write.data(), write.size());
    all += write;
  }
  std::string expected = all.size() > kKept ? all.substr(all.size() - kKept) : all;
  EXPECT_EQ(Kept(kept), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, KeptTextTest,
    ::testing::Values(KeptCase{"Nothing", {}}, KeptCase{"EmptyWrites", {"", ""}},
                      KeptCase{"ShortLines", {"Error occurred during initialization of VM\n", "Too small\n"}},
                      KeptCase{"ExactlyFull", {Pattern(kKept - 1, 'a'), "z"}},
                      KeptCase{"OneOver", {Pattern(kKept, 'a'), "z"}},
                      KeptCase{"OneWriteLongerThanKept", {"start", Pattern(3 * kKept + 7, 'A')}},
                      KeptCase{"ManyLaps", std::vector<std::string>(700, Pattern(61, '0'))},
                      KeptCase{"BytesOfEveryValue", {std::string("\0\x01\xff\x80\n\"", 6), Pattern(kKept - 3, 'k')}}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// A launcher at C:\App with its runtime beside it, a trace, and the fake VM.
class VmHooksTest : public ::testing::Test {
 protected:
  VmHooksTest() : jvm_(host_) {
    host_.SetModuleFileName("C:\\App\\quenlet.exe");
    host_.AddFile("C:\\App\\jre\\bin\\client\\jvm.dll");
    host_.AddFile("C:\\logs", true);
    host_.SetEnv("QUENLET_TRACE", "C:\\logs\\trace.txt");
    jvm_.InstallAt("C:\\App\\jre\\bin\\client\\jvm.dll");
    FakeVmOutputEvents().clear();
  }

  int Run() {
    Trace trace(host_);
    char argument[] = "x";
    char* arguments[] = {argument};
    return RunJavaMain(host_, "Main", "C:\\App", 1, arguments, 64, &trace);
  }

  // The trace lines from the VM's creation on, without their stamps.
  std::vector<std::string> TraceFromCreation() const {
    std::string text = host_.Appended("C:\\logs\\trace.txt");
    std::vector<std::string> lines;
    bool from = false;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      line = line.substr(line.find(' ') + 1);
      from = from || line.rfind("option 4", 0) == 0;
      if (from) lines.push_back(line);
    }
    return lines;
  }

  FakeHost host_;
  FakeJvm jvm_;
};

TEST_F(VmHooksTest, HooksComeAfterTheLaunchOptions) {
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(jvm_.Options(),
            (std::vector<std::string>{"-Xmx64m", "-Djava.class.path=C:\\App", "-Djava.io.tmpdir=C:\\App\\temp"}));
  ASSERT_EQ(jvm_.Hooks().size(), 2u);
  EXPECT_EQ(jvm_.Hooks().at("vfprintf"), reinterpret_cast<void*>(&VmVfprintfHook));
  EXPECT_EQ(jvm_.Hooks().at("abort"), reinterpret_cast<void*>(&VmAbortHook));
  EXPECT_EQ(TraceFromCreation()[0], "option 4 \"vfprintf\"");
  EXPECT_EQ(TraceFromCreation()[1], "option 5 \"abort\"");
}

// The text reaches its stream unchanged; the start's goes to the trace once
// the start is over, marked as the VM's, a line at a time.
TEST_F(VmHooksTest, StartTextIsPassedOnAndTraced) {
  jvm_.SayWhileStarting(stdout, "Error occurred during initialization of VM\n");
  jvm_.SayWhileStarting(stderr, "Too small maximum heap\nsecond\xff line\n");
  jvm_.Fail(FakeJvm::kCreate);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FakeVmOutputEvents(), (std::vector<std::string>{"write Error occurred during initialization of VM\n",
                                                            "write Too small maximum heap\nsecond\xff line\n"}));
  std::vector<std::string> lines = TraceFromCreation();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"vm \"Error occurred during initialization of VM\"",
                                      "vm \"Too small maximum heap\"", "vm \"second\\xFF line\"",
                                      "JNI_CreateJavaVM returned -1", "dialog \"Error\" \"Cannot load Java VM.\""}));
  EXPECT_EQ(host_.Dialogs().size(), 1u);
}

// An abort during the start: the kept text to the trace, the launcher's
// dialog, then the process ends with status 0 (the fake's end returns).
TEST_F(VmHooksTest, AbortDuringTheStartShowsTheDialogAndEndsWithZero) {
  jvm_.SayWhileStarting(stdout, "Could not reserve enough space\n");
  jvm_.AbortWhileStarting();
  Run();
  EXPECT_EQ(FakeVmOutputEvents(), (std::vector<std::string>{"write Could not reserve enough space\n", "end 0"}));
  std::vector<std::string> lines = TraceFromCreation();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
            (std::vector<std::string>{"vm \"Could not reserve enough space\"", "the VM ended its start (abort hook)",
                                      "dialog \"Error\" \"Cannot load Java VM.\"", "exit status 0"}));
  ASSERT_FALSE(host_.Dialogs().empty());
  EXPECT_EQ(host_.Dialogs()[0].text, "Cannot load Java VM.");
  EXPECT_EQ(host_.Dialogs()[0].caption, "Error");
}

// Once the VM runs, an abort is the VM's own (a crash): the hook returns at
// once, and the VM's text goes to the trace as it comes.
TEST_F(VmHooksTest, AfterTheStartAbortReturnsAndTextIsTracedAsItComes) {
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  jvm_.SayFromMain(stderr, "warning: deprecated\n");
  jvm_.SayFromMain(log, "a log line\n");
  EXPECT_EQ(Run(), 1);
  std::fclose(log);
  EXPECT_EQ(FakeVmOutputEvents(), (std::vector<std::string>{"write warning: deprecated\n", "print a log line\n"}));
  std::vector<std::string> lines = TraceFromCreation();
  std::vector<std::string> expected = {"calling main", "vm \"warning: deprecated\"", "vm \"a log line\"",
                                       "main returned"};
  EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end());
  VmAbortHook();  // as a crash after the start would
  EXPECT_EQ(FakeVmOutputEvents().size(), 2u);
  EXPECT_TRUE(host_.Dialogs().empty());
}

}  // namespace
}  // namespace quenlet
