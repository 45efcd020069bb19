// The Java VM's output on POSIX: the VM shares the launcher's C library, so
// its streams are the launcher's own.
#pragma once

#include "host/vm_output.h"

namespace quenlet {

const VmOutput& PosixVmOutput();

}  // namespace quenlet
