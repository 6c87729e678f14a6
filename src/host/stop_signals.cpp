// The signal handlers of a batch command. A handler may only set a flag of type
// sig_atomic_t; it lives here, at file scope, because a signal handler has no other way in.
#include "host/stop_signals.h"

#include <signal.h>

namespace vz::host {

namespace {

volatile sig_atomic_t g_stop_signal = 0;  // written by the handler only
struct sigaction g_previous[3];
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number) { g_stop_signal = number; }

}  // namespace

StopSignals::StopSignals() {
  g_stop_signal = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool StopSignals::requested() const { return g_stop_signal != 0; }
int StopSignals::signal_number() const { return g_stop_signal; }

}  // namespace vz::host
