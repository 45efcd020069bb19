// Telling, before loading it, whether a runtime library was built for the
// machine of this process: the PE header's Machine on Windows, the ELF class,
// byte order and e_machine on POSIX. A library for another machine cannot be
// loaded (Windows error 193), so the search passes it over as if absent.
#pragma once

#include <string>

#include "host/host_services.h"

namespace quenlet {

// What the header of a library says it was built for.
struct LibraryHeader {
  bool known = false;  // read whole, and of the format wanted
  LibraryMachine machine = {};
};

// Reads the header of the file at path in the given format. A file that is
// too short, unreadable or of another format is not known.
LibraryHeader ReadLibraryHeader(HostServices& host, const char* path, LibraryFormat format);

// Whether the header names a machine other than wanted. Only a known header
// can: anything else is left for the load to decide.
bool IsForeignLibrary(const LibraryHeader& header, const LibraryMachine& wanted);

// The machine as a trace shows it: "x64 (PE machine 0x8664)",
// "ELF 32-bit little-endian machine 3 (x86)".
std::string DescribeMachine(const LibraryMachine& machine);

}  // namespace quenlet
