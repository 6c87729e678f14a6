// The expanded memory manager's pages as a program allocates them: handles of 16 KB pages
// taken from what the machine's EMS has free, filled and read through the page frame, and
// given back. The DOS shell swaps the program's image into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "pc/machine_facts.h"

namespace vz::pc {

class ExpandedMemory {
 public:
  explicit ExpandedMemory(const MachineFacts& facts) : facts_(facts) {}

  // An EMS manager answers (interrupt 67h is there).
  bool Present() const { return facts_.EmsPresent(); }
  // Pages still free: the manager's free pages less those handed out here.
  uint32_t FreePages() const;
  // Pages for bytes, rounded up.
  static uint32_t PagesFor(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + MachineFacts::kEmsPageBytes - 1) /
                                 MachineFacts::kEmsPageBytes);
  }
  // Allocates pages (function 43h): a handle, or nullopt when there is no manager or too
  // few pages are free.
  std::optional<uint16_t> Allocate(uint32_t pages);
  // Copies through the page frame into or out of a handle's pages, from offset bytes into
  // them; false for an unknown handle or a range beyond its pages.
  bool Write(uint16_t handle, uint64_t offset, const uint8_t* bytes, size_t count);
  bool Read(uint16_t handle, uint64_t offset, uint8_t* bytes, size_t count) const;
  // Gives a handle's pages back (function 45h); false for an unknown handle.
  bool Release(uint16_t handle);
  uint32_t PagesOf(uint16_t handle) const;

 private:
  const MachineFacts& facts_;
  std::map<uint16_t, std::vector<uint8_t>> handles_;
  uint32_t allocated_pages_ = 0;
  uint16_t next_handle_ = 1;
};

}  // namespace vz::pc
