// Finding the Java runtime library: the runtime beside the launcher, then the
// registered runtime (version not ordered before "1.4"), then JAVA_HOME, and
// only when those find nothing, the system's default runtime. The layouts
// tried beside the launcher and below a home are the host's table.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "host/trace.h"

namespace quenlet {

// Writes the library's terminated path into runtimePath (size bytes) and
// returns 1, or returns 0 when no source yields one. Never writes past size.
// A trace gets each candidate in order and what became of it.
int FindJavaRuntime(HostServices& host, char* runtimePath, std::uint32_t size, Trace* trace = nullptr);

}  // namespace quenlet
