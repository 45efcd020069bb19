// The Java runtimes a POSIX user has besides the one on PATH: SDKMAN's
// chosen default, the distribution's default, and every runtime home one
// level below the system's folders (/usr/lib/jvm, /opt/java, ...) and the
// folders that users' tools fill below $HOME (SDKMAN, asdf, mise, ~/.jdks).
// A desktop menu's PATH lacks what a shell's start-up adds, so these are
// the runtimes such a launch finds. The folders are the build's table
// (host/host_services.h); which tool keeps its runtimes where is here.
#pragma once

#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/trace.h"

namespace quenlet {

// A home to try and where it came from, as the trace names it.
struct RuntimeHome {
  std::string home;
  std::string origin;
};

// SDKMAN's `current` link, then the distribution's default home, in that
// order, as they are named (not yet resolved). Those that cannot be named
// (no usable $HOME, say) are left out.
std::vector<RuntimeHome> ListDefaultRuntimeHomes(HostServices& host, const RuntimeFolders& folders);

// The home at path resolved through its links into *home; 0 (and a trace
// line) when it does not exist or does not fit a path buffer.
int ResolveRuntimeHome(HostServices& host, const std::string& path, const std::string& origin, std::string* home,
                       Trace* trace);

// Every folder one level below the system's folders, then below the tools'
// folders, resolved through its links, each once and none of those in
// tried, ordered newest first by the JAVA_VERSION of its `release` file
// (the homes without one after all others); equal versions keep the
// folders' order, and within one folder the names' byte order.
std::vector<RuntimeHome> ListFolderRuntimeHomes(HostServices& host, const RuntimeFolders& folders,
                                                const std::vector<std::string>& tried, Trace* trace);

}  // namespace quenlet
