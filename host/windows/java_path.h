// The Java runtimes that PATH points at on Windows, found the way a console
// finds `java`: each `java.exe` of an absolute PATH folder, resolved through
// symbolic links and junctions (Oracle's installers put a link to the real
// java.exe in ...\Common Files\Oracle\Java\javapath), whose home is the
// folder above its bin.
#pragma once

#include <cstdint>
#include <string>

namespace quenlet {

// The index-th such home as an ANSI path that names it (host/windows/text.h),
// with the results of HostServices::GetSystemJavaHome; *origin gets the PATH
// entry it came from. A `java.exe` that is missing, a folder, not in a folder
// named bin, or whose home has no ANSI name is passed over.
std::uint32_t FindPathJavaHome(std::uint32_t index, char* buffer, std::uint32_t size, std::string* origin);

}  // namespace quenlet
