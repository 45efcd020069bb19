// Cutting the program name off the process command line.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "launcher/command_tail.h"
#include "tests/fakes/fake_host.h"

namespace quenlet {
namespace {

// One row of the table: the command line handed over, the tail expected back, the bytes the fake
// host reports as lead bytes, and the encoding passed; rows that leave the encoding out are read
// as ANSI.
struct TailCase {
  const char* name;
  std::string line;
  std::string tail;
  std::set<unsigned char> leadBytes;
  CommandLineEncoding encoding = CommandLineEncoding::kAnsi;
};

// The lead bytes of code page 932.
std::set<unsigned char> Cp932LeadBytes() {
  std::set<unsigned char> lead;
  // The two ranges hold 31 and 29 bytes, 60 lead bytes in all; every other byte value counts as a
  // single byte.
  for (int b = 0x81; b <= 0x9F; ++b) lead.insert(static_cast<unsigned char>(b));
  for (int b = 0xE0; b <= 0xFC; ++b) lead.insert(static_cast<unsigned char>(b));
  return lead;
}
// gtest prints a failing parameter through this, so a row shows up by its name rather than as raw
// bytes.
void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }

// An empty lead-byte set means no byte takes the one after it, so a quote inside a quoted name
// closes it wherever it stands.
const TailCase kTailCases[] = {
    {"Empty", "", "", {}},
    {"NameOnly", "prog.exe", "", {}},
    {"NameAndArguments", "prog.exe a b", "a b", {}},
    {"BlanksAfterNameSkipped", "prog.exe  \t a  b ", "a  b ", {}},
    {"ControlBytesAfterNameSkipped", "prog.exe\x01\x1F\x20x", "x", {}},
    {"NameEndsAtAnyByteUpToSpace", "prog\x01" "a", "a", {}},
    {"HighBytesBelongToTheName", "pr\xE9g\xFF x", "x", {}},
    {"QuotedName", "\"C:\\Program Files\\q.exe\" a", "a", {}},
    {"QuotedNameTailStartsRightAfterQuote", "\"ab\"cd", "cd", {}},
    {"QuotedNameOnly", "\"q.exe\"", "", {}},
    {"UnclosedQuotedName", "\"q.exe a b", "", {}},
    {"EmptyQuotedName", "\"\" a", "a", {}},
    {"QuoteInsideBareName", "tail.exe\"q r\" s", "r\" s", {}},
    {"LeadingBlankRemovesNoName", "  a b", "a b", {}},
    {"LeadingControlByte", "\x01" "a", "a", {}},
    {"OnlyBlanks", " \t ", "", {}},
    {"LeadByteTakesAQuote", "\"a\x81\"b\" c", "c", {0x81}},
    {"LeadByteTakesAnyByte", "\"\x81x\" c", "c", {0x81}},
    {"LeadByteOutsideQuotesHasNoEffect", "a\x81 b", "b", {0x81}},
    {"NoLeadBytesQuoteCloses", "\"a\x81\"b\" c", "b\" c", {}},
    {"LeadByteBeforeTerminatorStops", "\"a\x81", "", {0x81}},
    // "C:\<U+3041>" in UTF-8 ends in the continuation byte 0x81, a lead byte
    // of code page 932: read as ANSI it would take the closing quote along.
    {"Utf8ContinuationBytesTakeNothing", "\"C:\\\xE3\x81\x81\" a", "a", Cp932LeadBytes(), CommandLineEncoding::kUtf8},
    {"SameBytesAsAnsiLoseTheQuote", "\"C:\\\xE3\x81\x81\" a", "", Cp932LeadBytes()},
    {"Utf8QuotedName", "\"C:\\\xC5\x81\xC3\xB3" "d\xC5\xBA\\q.exe\" \xE6\x97\xA5", "\xE6\x97\xA5", Cp932LeadBytes(),
     CommandLineEncoding::kUtf8},
};

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, CutsTheProgramName) {
  const TailCase& c = GetParam();
  FakeHost host;
  // The lead bytes are set before the cut because the cut asks the host about them while it walks
  // a quoted name.
  host.SetLeadBytes(c.leadBytes);
  const char* tail = CutCommandLineTail(host, c.line.c_str(), c.encoding);
  // A pointer into the line, never past its terminator.
  ASSERT_GE(tail, c.line.c_str());
  ASSERT_LE(tail, c.line.c_str() + c.line.size());
  // The tail runs from the returned pointer to the line's terminator, so this compares the whole
  // rest of the line.
  EXPECT_EQ(std::string(tail), c.tail);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandTail, ::testing::ValuesIn(kTailCases),
                         [](const ::testing::TestParamInfo<TailCase>& info) { return info.param.name; });

// A null line is not an error: both encodings give back an empty string rather than a null
// pointer.
TEST(CommandTailNull, NullLineGivesAnEmptyTail) {
  FakeHost host;
  EXPECT_STREQ(CutCommandLineTail(host, nullptr, CommandLineEncoding::kAnsi), "");
  EXPECT_STREQ(CutCommandLineTail(host, nullptr, CommandLineEncoding::kUtf8), "");
}

}  // namespace
}  // namespace quenlet
