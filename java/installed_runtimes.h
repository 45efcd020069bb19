// The Java runtimes that Windows installers recorded in the registry: Oracle's
// and the JavaSoft keys, Eclipse Temurin and the other MSI-based builds, Azul
// Zulu, BellSoft Liberica and SapMachine, per machine and per user. Read in
// the process's own registry view, so each exe sees the installs of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/trace.h"

namespace quenlet {

// A runtime home an installer recorded, and where.
struct InstalledRuntime {
  std::string home;    // with no trailing separator
  std::string origin;  // the key and value, as "HKLM\SOFTWARE\...\17 value JavaHome"
  std::vector<std::uint32_t> version;
};

// Every recorded home, newest version first; for equal versions those below
// HKEY_LOCAL_MACHINE before those below HKEY_CURRENT_USER, and within one
// root in the order of the installers' keys. A value that is missing, empty,
// not a string or too long for a path buffer is passed over (and traced).
std::vector<InstalledRuntime> ListInstalledRuntimes(HostServices& host, Trace* trace);

}  // namespace quenlet
