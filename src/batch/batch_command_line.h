// The command line of a batch command: its own options and file names, and the link options
// it shares with the full-screen program (read by the same parser).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/settings.h"

namespace vz::batch {

struct BatchOptions {
  std::string command;
  std::vector<std::string> files;  // the positional arguments
  host::HostSettings host;         // --midi, --midi-in, --midi-out, --card-address, --card-irq
  bool help = false;
  int byte_delay_ms = 0;                 // send: --byte-delay MS
  int f7_delay_ms = 0;                   // send: --f7-delay MS
  std::optional<uint64_t> count;         // capture, sysex --catch: --count BYTES
  std::optional<double> idle_s;          // capture, sysex --catch: --idle SECONDS
  std::optional<std::string> catch_file; // sysex: --catch FILE
  bool skip_bad = false;                 // send, convert: --skip-bad
  bool quiet = false;                    // --quiet: no progress
};

// Reads args (args[0] is the command). Returns a message for a bad command line.
std::optional<std::string> ParseBatchOptions(const std::vector<std::string>& args,
                                             BatchOptions& options);

// What --help prints for a command.
std::string BatchHelp(const std::string& command);

}  // namespace vz::batch
