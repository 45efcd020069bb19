// The Java runtimes on PATH on POSIX, found the way a shell user reaches
// them: each `java` on PATH, resolved through every symbolic link (the
// alternatives of Debian and Fedora are chains of them), whose home is the
// folder above its bin/.
#pragma once

#include <cstdint>
#include <string>

namespace quenlet {

// The index-th home of the `java` commands of searchPath (a PATH value, may
// be null), in its order. Only absolute PATH entries count, so the current
// folder never provides a runtime, and a `java` that is not an executable
// file in a bin/ folder is passed over. Results as
// HostServices::GetSystemJavaHome; origin (may be null) gets the PATH entry.
std::uint32_t FindSystemJavaHome(const char* searchPath, std::uint32_t index, char* buffer, std::uint32_t size,
                                 std::string* origin = nullptr);

}  // namespace quenlet
