// The command line and environment of mox_ime, read into the host settings before the
// terminal is touched: --help lists every option and environment variable.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/settings.h"

namespace vz::host {

// The exit code for a command line that cannot be used.
constexpr int kBadOptionsExitCode = 2;

// Looks up an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
EnvLookup ProcessEnvironment();

// Reads the arguments after the program name into settings, environment variables first
// as defaults. Returns the message for a bad option or value (settings then unusable).
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, const EnvLookup& env,
                                        HostSettings& settings);

// What --help prints.
std::string HelpText();

}  // namespace vz::host
