// The system's default Java runtime on POSIX, found the way a shell user
// reaches it: each `java` on PATH, resolved through every symbolic link (the
// alternatives of Debian and Fedora are chains of them), whose home is the
// folder above its bin/; then the distribution's default runtime.
#pragma once

#include <cstdint>
#include <string>

namespace quenlet {

// Debian's and Ubuntu's link to their default runtime.
constexpr char kDefaultJavaHome[] = "/usr/lib/jvm/default-java";

// The index-th home: those of the `java` commands of searchPath (a PATH
// value, may be null) in its order, then defaultHome when it is a folder.
// Only absolute PATH entries count, so the current folder never provides a
// runtime, and a `java` that is not an executable file in a bin/ folder is
// passed over. Results as HostServices::GetSystemJavaHome; origin (may be
// null) gets the PATH entry, or empty for defaultHome.
std::uint32_t FindSystemJavaHome(const char* searchPath, const char* defaultHome, std::uint32_t index, char* buffer,
                                 std::uint32_t size, std::string* origin = nullptr);

}  // namespace quenlet
