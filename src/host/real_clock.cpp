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
  // The kernel's sleep overshoots by tens of microseconds, which would slow the card's
  // 320 us byte pacing; the last stretch of a wait therefore spins.
  constexpr uint64_t kSpinUs = 150;
  uint64_t now = NowUs();
  if (t_us > now + kSpinUs) {
    std::this_thread::sleep_for(std::chrono::microseconds(t_us - now - kSpinUs));
  }
  while (NowUs() < t_us) std::this_thread::yield();
}

}  // namespace vz::host
