#include "host/real_clock.h"

#include <chrono>
#include <thread>

namespace vz::host {

uint64_t RealClock::NowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::WaitUntilUs(uint64_t t_us) {
  const uint64_t now = NowUs();
  if (t_us > now) std::this_thread::sleep_for(std::chrono::microseconds(t_us - now));
}

}  // namespace vz::host
