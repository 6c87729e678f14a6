// sysinfo and /proc/meminfo behind the machine figures' host interface.
#include "host/host_facts.h"

#include <sys/sysinfo.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vz::host {

std::optional<pc::HostMemoryFigures> HostMachineFacts::Memory() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return std::nullopt;
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  pc::HostMemoryFigures figures;
  figures.total_bytes = uint64_t{info.totalram} * unit;
  figures.available_bytes = (uint64_t{info.freeram} + uint64_t{info.bufferram}) * unit;
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string key;
    uint64_t kb = 0;
    if (fields >> key >> kb && key == "MemAvailable:") {
      figures.available_bytes = kb * 1024;
      break;
    }
  }
  return figures;
}

bool HostMachineFacts::FloatingPoint() {
#if defined(__SOFTFP__) || defined(__NO_FPRS__)
  return false;
#else
  return true;
#endif
}

}  // namespace vz::host
