// The command processor as DOS starts it, and the program image a swap covers.
#include "pc/child_program.h"

namespace vz::pc {

ChildPrograms::ChildPrograms() : image_(kImageBytes) {
  // The image holds the program's code and data: a pattern that no two offsets share in
  // any short stretch, so a swap that loses or moves bytes is seen on the way back.
  uint32_t state = 0x2F6E2B1u;
  for (auto& byte : image_) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
}

int ChildPrograms::RunCommandProcessor(const std::filesystem::path& folder) {
  if (!host_) return 2;
  return host_->RunCommandProcessor(folder);
}

}  // namespace vz::pc
