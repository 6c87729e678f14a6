// A file that goes bad after it was opened, for the read-error paths of the tools.
#pragma once

#include "pc/dos.h"

namespace vz::test {

// Mounts drive P: on /proc/self, whose MEM file opens but fails at its first read on Linux.
// False where the host does not behave so (the caller then skips).
bool MountFileThatFailsToRead(pc::Dos& dos);

}  // namespace vz::test
