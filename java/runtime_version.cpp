/*
 * Turns version text into lists of numbers and orders them: ParseReleaseVersion finds the
 * JAVA_VERSION line, strips an optional carriage return and quotes, and passes the value to
 * ParseRuntimeVersion, whose fields CompareRuntimeVersions compares.
 */
#include "java/runtime_version.h"

#include <cstddef>

namespace quenlet {

std::vector<std::uint32_t> ParseRuntimeVersion(std::string_view name) {
  std::vector<std::uint32_t> fields;
  size_t firstEnd = 0;  // where the first number ends
  for (size_t at = 0; at < name.size();) {
    if (name[at] < '0' || name[at] > '9') {
      ++at;
      continue;
    }
    std::uint32_t number = 0;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at) {
      std::uint32_t digit = static_cast<std::uint32_t>(name[at] - '0');
      // A number that would pass UINT32_MAX stays at UINT32_MAX through its remaining digits.
      number = number > (UINT32_MAX - digit) / 10 ? UINT32_MAX : number * 10 + digit;
    }
    // When a second number follows, the first one's end lies inside name, so the check below may
    // read name[firstEnd].
    if (fields.empty()) firstEnd = at;
    fields.push_back(number);
  }
  // "1.8" is Java 8: the old scheme's "1." goes when a number follows it.
  if (fields.size() > 1 && fields[0] == 1 && name[firstEnd] == '.' && firstEnd + 1 < name.size() &&
      name[firstEnd + 1] >= '0' && name[firstEnd + 1] <= '9') {
    // "1.8.0" gives 8, 0, but "1_8" keeps 1, 8 because no dot follows the 1.
    fields.erase(fields.begin());
  }
  return fields;
}

std::vector<std::uint32_t> ParseReleaseVersion(std::string_view release) {
  static constexpr std::string_view kKey = "JAVA_VERSION=";
  for (size_t start = 0; start < release.size();) {
    size_t end = release.find('\n', start);
    if (end == std::string_view::npos) end = release.size();
    std::string_view line = release.substr(start, end - start);
    if (line.substr(0, kKey.size()) == kKey) {
      std::string_view value = line.substr(kKey.size());
      if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return ParseRuntimeVersion(value);
    }
    // After a last line without a newline, start passes the size and the loop ends.
    start = end + 1;
  }
  return {};
}

int CompareRuntimeVersions(const std::vector<std::uint32_t>& left, const std::vector<std::uint32_t>& right) {
  size_t count = left.size() > right.size() ? left.size() : right.size();
  for (size_t i = 0; i < count; ++i) {
    std::uint32_t a = i < left.size() ? left[i] : 0;
    std::uint32_t b = i < right.size() ? right[i] : 0;
    // Thus {17} equals {17, 0, 0}, and {17, 0, 1} is newer.
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

}  // namespace quenlet
