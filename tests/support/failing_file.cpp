#include "support/failing_file.h"

namespace vz::test {

bool MountFileThatFailsToRead(pc::Dos& dos) {
  if (dos.Mount('P', "/proc/self") != pc::DosError::kNone) return false;
  uint16_t handle = 0;
  if (dos.Open("P:\\MEM", pc::OpenMode::kRead, handle) != pc::DosError::kNone) return false;
  char byte = 0;
  size_t done = 0;
  const bool fails = dos.Read(handle, &byte, 1, done) != pc::DosError::kNone;
  dos.Close(handle);
  return fails;
}

}  // namespace vz::test
