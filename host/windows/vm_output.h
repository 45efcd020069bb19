// The Java VM's output on Windows: its FILE objects belong to its own C
// runtime (ucrt, msvcr100, ...), never to be handed to the launcher's.
#pragma once

#include <windows.h>

#include "host/vm_output.h"

namespace quenlet {

// Finds the C runtime that the runtime library imports and what the hooks need
// of it. Its format is null when the library imports none that is known.
const VmOutput& PrepareWindowsVmOutput(HMODULE runtime);

}  // namespace quenlet
