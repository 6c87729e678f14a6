// mox_ime's batch mode: the MIDI tools without the screen, for scripts. `mox_ime send FILE`,
// `capture FILE`, `sysex "F0 .. F7" [--catch FILE]`, `compare A B`, `convert IN OUT`, each
// with --help and the full-screen program's link options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vz::batch {

// Exit statuses of the batch commands.
constexpr int kExitOk = 0;
constexpr int kExitProblem = 1;  // something was lost, skipped or differs (said on stderr)
constexpr int kExitUsage = 2;    // a bad command line, a file that cannot be read or written
constexpr int kExitFatal = 3;    // a run-time error
// A command stopped by a signal ends with 128 + the signal's number (capture excepted: a
// signal is its ordinary end).

// True when the first argument names a batch command.
bool IsBatchCommand(std::string_view word);

// Runs the command args[0] with the rest of args; messages and progress go to stderr,
// --help to stdout. Returns the exit status.
int RunBatch(const std::vector<std::string>& args);

}  // namespace vz::batch
