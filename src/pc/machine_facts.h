// The figures of the machine the system panel shows: conventional, extended and expanded
// memory, the free heap, and the numeric coprocessor. The host tells what it really has.
#pragma once

#include <cstdint>
#include <optional>

namespace vz::pc {

struct HostMemoryFigures {
  uint64_t total_bytes = 0;      // memory of the host
  uint64_t available_bytes = 0;  // what a new program could still use
};

class HostFacts {
 public:
  virtual ~HostFacts() = default;
  // nullopt when the host cannot tell.
  virtual std::optional<HostMemoryFigures> Memory() = 0;
  virtual bool FloatingPoint() = 0;
};

// Page counts of the expanded memory manager; -1 when the call fails.
struct EmsPages {
  int32_t total = -1;
  int32_t free = -1;
};

class MachineFacts {
 public:
  static constexpr uint16_t kConventionalKb = 640;
  // What DOS, its drivers and the program image take of the 640 KB; the rest is the heap.
  static constexpr uint32_t kResidentBytes = 176 * 1024;
  static constexpr uint64_t kEmsLimitBytes = 32ull * 1024 * 1024;
  static constexpr uint32_t kEmsPageBytes = 16384;
  static constexpr uint16_t kMaxBiosExtendedKb = 65535;

  // Without a host: a bare 640 KB machine, no extended or expanded memory, no coprocessor.
  explicit MachineFacts(HostFacts* host = nullptr) : host_(host) {}
  void SetHost(HostFacts* host) { host_ = host; }

  // BIOS memory size (interrupt 12h), in KB.
  uint16_t MemorySizeKb() const { return kConventionalKb; }
  // The program's free heap in bytes: the part of the 640 KB above DOS and the program
  // image, never more than the host still has available.
  uint32_t FreeHeapBytes() const;
  // BIOS extended memory size (interrupt 15h function 88h): host memory above the first MB,
  // in KB, capped at what the call can report.
  uint16_t ExtendedMemoryKb() const;
  // Free extended memory in KB: the host's available memory, capped likewise.
  uint32_t FreeExtendedKb() const;

  // The expanded memory: an EMS 4.0 over the host's memory, at most 32 MB of 16 KB pages,
  // unless the machine is set up without an EMS manager.
  void SetEmsInstalled(bool installed) { ems_installed_ = installed; }
  bool EmsPresent() const;
  EmsPages EmsPageCounts() const;
  // Version as function 46h gives it: major in the high four bits, minor in the low four.
  uint8_t EmsVersion() const { return 0x40; }

  // The coprocessor's control word after an initialisation: 037Fh when one is installed,
  // 0 when the store finds nothing there.
  uint16_t FpuControlWordAfterInit() const;
  bool CoprocessorPresent() const { return (FpuControlWordAfterInit() >> 8) == 0x03; }

 private:
  std::optional<HostMemoryFigures> Memory() const;
  HostFacts* host_;
  bool ems_installed_ = true;
};

}  // namespace vz::pc
