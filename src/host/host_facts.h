// The memory and floating-point figures of this machine, for the system panel.
#pragma once

#include "pc/machine_facts.h"

namespace vz::host {

class HostMachineFacts : public pc::HostFacts {
 public:
  // Total memory from sysinfo, available memory from /proc/meminfo (MemAvailable), or the
  // free and buffer memory sysinfo gives when the kernel does not say.
  std::optional<pc::HostMemoryFigures> Memory() override;
  // Every processor this program is built for computes floating point in hardware.
  bool FloatingPoint() override;
};

}  // namespace vz::host
