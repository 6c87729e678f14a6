// Stops asked for by a signal (SIGINT, SIGTERM, SIGHUP) while a batch command runs: the
// command notices at its next pass and ends in good order, its files complete.
#pragma once

namespace vz::host {

class StopSignals {
 public:
  // Installs the handlers; the previous ones come back when the object goes.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // True once a signal arrived; the signal's number, or 0.
  bool requested() const;
  int signal_number() const;
};

}  // namespace vz::host
