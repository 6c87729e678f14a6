// The machine figures of the system panel, computed from what the host reports.
#include "pc/machine_facts.h"

#include <algorithm>

namespace vz::pc {

std::optional<HostMemoryFigures> MachineFacts::Memory() const {
  if (!host_) return std::nullopt;
  return host_->Memory();
}

uint32_t MachineFacts::FreeHeapBytes() const {
  const uint64_t arena = uint64_t{kConventionalKb} * 1024 - kResidentBytes;
  const auto memory = Memory();
  if (!memory) return static_cast<uint32_t>(arena);
  return static_cast<uint32_t>(std::min(arena, memory->available_bytes));
}

uint16_t MachineFacts::ExtendedMemoryKb() const {
  const auto memory = Memory();
  if (!memory) return 0;
  const uint64_t kb = memory->total_bytes / 1024;
  if (kb <= 1024) return 0;
  return static_cast<uint16_t>(std::min<uint64_t>(kb - 1024, kMaxBiosExtendedKb));
}

uint32_t MachineFacts::FreeExtendedKb() const {
  const auto memory = Memory();
  if (!memory) return 0;
  const uint64_t kb = std::min(memory->available_bytes, memory->total_bytes) / 1024;
  return static_cast<uint32_t>(std::min<uint64_t>(kb, ExtendedMemoryKb()));
}

bool MachineFacts::EmsPresent() const {
  if (!ems_installed_) return false;
  const auto memory = Memory();
  return memory && memory->total_bytes >= kEmsPageBytes;
}

EmsPages MachineFacts::EmsPageCounts() const {
  if (!ems_installed_) return {};
  const auto memory = Memory();
  if (!memory) return {};
  const uint64_t total = std::min(memory->total_bytes, kEmsLimitBytes) / kEmsPageBytes;
  const uint64_t free = std::min(memory->available_bytes, kEmsLimitBytes) / kEmsPageBytes;
  return {static_cast<int32_t>(total), static_cast<int32_t>(std::min(free, total))};
}

uint16_t MachineFacts::FpuControlWordAfterInit() const {
  return host_ && host_->FloatingPoint() ? 0x037F : 0;
}

}  // namespace vz::pc
