// The batch commands' stop signals: a signal is noted instead of ending the process, and the
// previous handlers come back when the watcher goes.
#include "host/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace vz::host {
namespace {

volatile sig_atomic_t g_seen_before = 0;
void Before(int number) { g_seen_before = number; }

TEST(StopSignals, ASignalIsNotedAndThePreviousHandlerComesBack) {
  struct sigaction mine {}, old {};
  mine.sa_handler = Before;
  sigemptyset(&mine.sa_mask);
  sigaction(SIGHUP, &mine, &old);
  {
    StopSignals stop;
    EXPECT_FALSE(stop.requested());
    raise(SIGHUP);
    EXPECT_TRUE(stop.requested());
    EXPECT_EQ(stop.signal_number(), SIGHUP);
    EXPECT_EQ(g_seen_before, 0);
  }
  raise(SIGHUP);
  EXPECT_EQ(g_seen_before, SIGHUP);
  sigaction(SIGHUP, &old, nullptr);
  // A new watcher starts with nothing noted.
  StopSignals fresh;
  EXPECT_FALSE(fresh.requested());
}

}  // namespace
}  // namespace vz::host
