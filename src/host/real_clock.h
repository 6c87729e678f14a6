// The machine's monotonic clock for the emulated PC's timers and delays.
#pragma once

#include "pc/world.h"

namespace vz::host {

class RealClock : public pc::Clock {
 public:
  uint64_t NowUs() override;
  void WaitUntilUs(uint64_t t_us) override;
};

}  // namespace vz::host
