// Versions from the names of installers' registry keys and from runtimes'
// release files: the numbers parsed, and the order that puts the newest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "java/runtime_version.h"

namespace quenlet {
namespace {

using Fields = std::vector<std::uint32_t>;

// Each run of digits becomes one field, whatever separates the runs. A leading "1." is dropped
// only when another number follows it, so "1.8.0_392" gives 8, 0, 392 but "1", "1." and "1-8" keep
// their 1. Leading zeros vanish ("007" gives 7), and a run too big for 32 bits stops at
// UINT32_MAX.
TEST(RuntimeVersion, NumbersOfTheKeyName) {
  const struct {
    const char* name;
    Fields fields;
  } cases[] = {
      {"17.0.9.9", {17, 0, 9, 9}},
      {"21.0.5.11", {21, 0, 5, 11}},
      {"1.8.0_392", {8, 0, 392}},          // the old scheme's "1." dropped
      {"1.8", {8}},
      {"jdk1.8.0_202", {8, 0, 202}},
      {"zulu-17", {17}},
      {"jdk-21", {21}},
      {"Liberica JDK 17 Full", {17}},
      {"1", {1}},                           // no number after it: kept
      {"1.", {1}},
      {"1-8", {1, 8}},                      // not the old scheme's dot
      {"11.0.2+9", {11, 0, 2, 9}},
      {"", {}},
      {"hotspot", {}},
      {"99999999999999999999.1", {UINT32_MAX, 1}},  // saturates, no overflow
      {"007.01", {7, 1}},
  };
  // Streaming the name labels a failing case with its input.
  for (const auto& c : cases) EXPECT_EQ(ParseRuntimeVersion(c.name), c.fields) << c.name;
}

TEST(RuntimeVersion, ComparedFieldByFieldAsNumbers) {
  const struct {
    const char* older;
    const char* newer;
  } ordered[] = {
      {"1.8.0_392", "11.0.2"},     // 8 before 11, though "1" < "11" < "8" as text
      {"9", "10"},
      {"17.0.9.9", "17.0.10.7"},   // 9 before 10 as numbers
      {"17", "17.0.1"},            // a missing field counts as 0
      {"zulu-17", "jdk-21"},
      {"", "1"},
      {"1.8.0_392", "1.8.0_401"},
  };
  // Each pair is checked in both directions, so a comparison that returned 0 or a constant sign
  // would fail one of the two expectations.
  for (const auto& c : ordered) {
    Fields older = ParseRuntimeVersion(c.older), newer = ParseRuntimeVersion(c.newer);
    EXPECT_LT(CompareRuntimeVersions(older, newer), 0) << c.older << " < " << c.newer;
    EXPECT_GT(CompareRuntimeVersions(newer, older), 0) << c.newer << " > " << c.older;
  }
  // Trailing zero fields and the dropped "1." make these equal; "" and "hotspot" both parse to no
  // fields, which compare as all zeros.
  const struct {
    const char* left;
    const char* right;
  } equal[] = {{"17", "17.0.0"}, {"1.8", "8"}, {"jdk-21", "21"}, {"", "hotspot"}};
  for (const auto& c : equal) {
    EXPECT_EQ(CompareRuntimeVersions(ParseRuntimeVersion(c.left), ParseRuntimeVersion(c.right)), 0)
        << c.left << " = " << c.right;
  }
}

// Only a line that begins exactly with JAVA_VERSION= counts, so JAVA_VERSION_DATE,
// JAVA_RUNTIME_VERSION and an indented line are passed over. The first match wins. Quotes and a
// trailing \r are not part of the value, and the value's digit runs give the fields, as
// "ea-22-beta+3" gives 22, 3.
TEST(RuntimeVersion, JavaVersionOfAReleaseFile) {
  const struct {
    const char* name;
    // A std::string keeps the two leading zero bytes of ZeroBytes, which is built with an explicit
    // length of 17; they make its only line not begin with the key.
    std::string release;
    Fields fields;
  } cases[] = {
      {"Quoted", "IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"17.0.9\"\n", {17, 0, 9}},
      {"Unquoted", "JAVA_VERSION=21.0.1", {21, 0, 1}},
      {"OldScheme", "JAVA_VERSION=\"1.8.0_392\"", {8, 0, 392}},
      {"WindowsLineEnds", "A=1\r\nJAVA_VERSION=\"11.0.2\"\r\nB=2\r\n", {11, 0, 2}},
      {"DateFirst", "JAVA_VERSION_DATE=\"2023-10-17\"\nJAVA_VERSION=\"17.0.9\"", {17, 0, 9}},
      {"Huge", "JAVA_VERSION=\"99999999999999999999.1\"", {UINT32_MAX, 1}},
      {"OddText", "JAVA_VERSION=\"ea-22-beta+3\"", {22, 3}},
      {"FirstLineCounts", "JAVA_VERSION=\"17\"\nJAVA_VERSION=\"21\"", {17}},
      {"Empty", "", {}},
      {"NoJavaVersion", "IMPLEMENTOR=\"x\"\nJAVA_RUNTIME_VERSION=\"17.0.9+9\"\n", {}},
      {"NoNumber", "JAVA_VERSION=\"unknown\"", {}},
      {"Indented", " JAVA_VERSION=\"17\"", {}},
      {"ZeroBytes", std::string("\0\0JAVA_VERSION=17", 17), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseReleaseVersion(c.release), c.fields) << c.name;
}

}  // namespace
}  // namespace quenlet
