// Cutting the program's own name off the process command line, as the Windows
// start-up does, to give the tail that the argument list splits.
#pragma once

#include "host/host_services.h"

namespace quenlet {

// How a command line's bytes are encoded. In the ANSI code page a lead byte of
// a double-byte character carries the next byte with it; UTF-8 has no such
// pairs (its multi-byte characters hold no byte below 0x80), so there every
// byte stands for itself, and a continuation byte that happens to look like
// an ANSI lead byte cannot swallow a closing quote.
enum class CommandLineEncoding { kAnsi, kUtf8 };

// Returns a pointer into commandLine, at the first byte of the tail.
const char* CutCommandLineTail(HostServices& host, const char* commandLine, CommandLineEncoding encoding);

}  // namespace quenlet
