#include "host/real_clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vz::host {

namespace {
constexpr unsigned long kTimerSlackNs = 1'000;

timespec ToTimespec(uint64_t us) {
  return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
}
}  // namespace

RealClock::RealClock() {
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
  bell_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

RealClock::~RealClock() {
  if (bell_fd_ >= 0) close(bell_fd_);
}

uint64_t RealClock::NowUs() {
  // CLOCK_MONOTONIC, the clock the sleeps below are measured on.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

void RealClock::WaitUntilUs(uint64_t t_us) {
  const timespec until = ToTimespec(t_us);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void RealClock::Idle(uint64_t /*step_us*/, uint64_t wake_us) {
  if (bell_fd_ < 0) {
    WaitUntilUs(wake_us);
    return;
  }
  for (;;) {
    const uint64_t now = NowUs();
    const uint64_t left = wake_us > now ? wake_us - now : 0;
    const timespec timeout = ToTimespec(left);
    pollfd p{bell_fd_, POLLIN, 0};
    const int ready = ppoll(&p, 1, &timeout, nullptr);
    if (ready > 0) {
      DrainBell();
      return;
    }
    if (ready == 0 || errno != EINTR) return;
  }
}

void RealClock::DrainBell() {
  uint64_t rings = 0;
  if (bell_fd_ >= 0) (void)!read(bell_fd_, &rings, sizeof rings);
}

void RealClock::Ring() {
  if (bell_fd_ < 0) return;
  const uint64_t one = 1;
  (void)!write(bell_fd_, &one, sizeof one);
}

}  // namespace vz::host
