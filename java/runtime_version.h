// Ordering Java runtimes by version: the version in the name of an
// installer's registry key ("17.0.9.9", "1.8.0_392", "zulu-17", "jdk-21"),
// or the one a runtime's `release` file states.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quenlet {

// The decimal numbers in name, in order, each at most UINT32_MAX; a leading
// "1." of the old scheme is dropped, so "1.8.0_392" gives 8, 0, 392.
std::vector<std::uint32_t> ParseRuntimeVersion(std::string_view name);

// The version that a runtime's `release` file gives in its line
// JAVA_VERSION="17.0.9" (quoted or not), parsed as ParseRuntimeVersion
// does; empty when there is no such line or it holds no number.
std::vector<std::uint32_t> ParseReleaseVersion(std::string_view release);

// Negative, 0 or positive as left is older than, the same as or newer than
// right: field by field as numbers, a missing field counting as 0.
int CompareRuntimeVersions(const std::vector<std::uint32_t>& left, const std::vector<std::uint32_t>& right);

}  // namespace quenlet
