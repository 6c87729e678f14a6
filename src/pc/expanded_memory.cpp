// Expanded memory pages handed out to the program.
#include "pc/expanded_memory.h"

#include <algorithm>

namespace vz::pc {

uint32_t ExpandedMemory::FreePages() const {
  if (!Present()) return 0;
  const EmsPages counts = facts_.EmsPageCounts();
  if (counts.free < 0) return 0;
  const auto free = static_cast<uint32_t>(counts.free);
  return free > allocated_pages_ ? free - allocated_pages_ : 0;
}

std::optional<uint16_t> ExpandedMemory::Allocate(uint32_t pages) {
  if (!Present() || pages == 0 || pages > FreePages()) return std::nullopt;
  while (next_handle_ == 0 || handles_.contains(next_handle_)) ++next_handle_;
  const uint16_t handle = next_handle_++;
  handles_[handle].assign(uint64_t{pages} * MachineFacts::kEmsPageBytes, 0);
  allocated_pages_ += pages;
  return handle;
}

bool ExpandedMemory::Write(uint16_t handle, uint64_t offset, const uint8_t* bytes, size_t count) {
  const auto it = handles_.find(handle);
  if (it == handles_.end() || offset > it->second.size() || count > it->second.size() - offset) {
    return false;
  }
  std::copy(bytes, bytes + count, it->second.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

bool ExpandedMemory::Read(uint16_t handle, uint64_t offset, uint8_t* bytes, size_t count) const {
  const auto it = handles_.find(handle);
  if (it == handles_.end() || offset > it->second.size() || count > it->second.size() - offset) {
    return false;
  }
  const auto from = it->second.begin() + static_cast<std::ptrdiff_t>(offset);
  std::copy(from, from + static_cast<std::ptrdiff_t>(count), bytes);
  return true;
}

bool ExpandedMemory::Release(uint16_t handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  allocated_pages_ -= PagesFor(it->second.size());
  handles_.erase(it);
  return true;
}

uint32_t ExpandedMemory::PagesOf(uint16_t handle) const {
  const auto it = handles_.find(handle);
  return it == handles_.end() ? 0 : PagesFor(it->second.size());
}

}  // namespace vz::pc
