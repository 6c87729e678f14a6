// The batch commands' command lines and help texts.
#include "batch/batch_command_line.h"

#include <cstdlib>
#include <string_view>

#include "host/options.h"

namespace vz::batch {

namespace {

bool TakesValue(std::string_view name) {
  for (std::string_view v : {"--byte-delay", "--f7-delay", "--count", "--idle", "--catch"}) {
    if (name == v) return true;
  }
  return false;
}

bool LinkOptionWithValue(std::string_view name) {
  for (std::string_view v :
       {"--midi", "--midi-in", "--midi-out", "--card-address", "--card-irq", "--drive"}) {
    if (name == v) return true;
  }
  return false;
}

std::optional<std::string> Error(const std::string& command, const std::string& text) {
  return "mox_ime " + command + ": " + text + "\nTry 'mox_ime " + command + " --help'.";
}

bool ParseWhole(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' && value >= low && value <= high;
}

// What each command takes: its positional count and its own options.
struct CommandShape {
  std::string_view name;
  size_t files;
  std::vector<std::string_view> options;
};
const std::vector<CommandShape>& Shapes() {
  static const std::vector<CommandShape> shapes = {
      {"send", 1, {"--byte-delay", "--f7-delay", "--skip-bad", "--quiet"}},
      {"capture", 1, {"--count", "--idle", "--quiet"}},
      {"sysex", 1, {"--catch", "--count", "--idle", "--quiet"}},
      {"compare", 2, {}},
      {"convert", 2, {"--skip-bad"}},
  };
  return shapes;
}

}  // namespace

std::optional<std::string> ParseBatchOptions(const std::vector<std::string>& args,
                                             BatchOptions& o) {
  o.command = args.at(0);
  const CommandShape* shape = nullptr;
  for (const CommandShape& s : Shapes()) {
    if (s.name == o.command) shape = &s;
  }
  if (shape == nullptr) return Error(o.command, "no such command");
  std::vector<std::string> link_args;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    if (name.rfind("--", 0) == 0) {
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--") {
      for (++i; i < args.size(); ++i) o.files.push_back(args[i]);
      break;
    }
    if (name.size() > 1 && name[0] == '-') {
      if (LinkOptionWithValue(name)) {
        link_args.push_back(name);
        if (inline_value) {
          link_args.push_back(*inline_value);
        } else if (i + 1 < args.size()) {
          link_args.push_back(args[++i]);
        } else {
          return Error(o.command, "option '" + name + "' needs a value");
        }
        continue;
      }
      bool known = false;
      for (std::string_view own : shape->options) known = known || own == name;
      if (!known) return Error(o.command, "unknown option '" + name + "'");
      if (!TakesValue(name)) {
        if (inline_value) return Error(o.command, "option '" + name + "' takes no value");
        if (name == "--skip-bad") o.skip_bad = true;
        if (name == "--quiet") o.quiet = true;
        continue;
      }
      std::string value;
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Error(o.command, "option '" + name + "' needs a value");
      }
      long long number = 0;
      if (name == "--byte-delay" || name == "--f7-delay") {
        if (!ParseWhole(value, 0, 60'000, number)) {
          return Error(o.command, name + ": '" + value + "' is not a delay in ms (0 to 60000)");
        }
        (name == "--byte-delay" ? o.byte_delay_ms : o.f7_delay_ms) = static_cast<int>(number);
      } else if (name == "--count") {
        if (!ParseWhole(value, 1, 1LL << 40, number)) {
          return Error(o.command, "--count: '" + value + "' is not a number of bytes");
        }
        o.count = static_cast<uint64_t>(number);
      } else if (name == "--idle") {
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(seconds > 0) || seconds > 86'400) {
          return Error(o.command, "--idle: '" + value + "' is not a time in seconds");
        }
        o.idle_s = seconds;
      } else if (name == "--catch") {
        o.catch_file = value;
      }
      continue;
    }
    o.files.push_back(name);
  }
  if (o.help) return std::nullopt;
  if (auto error = host::ParseOptions(link_args, host::ProcessEnvironment(), o.host)) {
    return error;
  }
  if (o.files.size() != shape->files) {
    return Error(o.command, shape->files == 1 ? "needs one argument, got " + std::to_string(o.files.size())
                                              : "needs two file names, got " + std::to_string(o.files.size()));
  }
  if ((o.count || o.idle_s) && o.command == "sysex" && !o.catch_file) {
    return Error(o.command, "--count and --idle belong with --catch");
  }
  return std::nullopt;
}

std::string BatchHelp(const std::string& command) {
  const std::string link = R"(
Link options (as for the full-screen program; see mox_ime --help):
  --midi LINK, --midi-in LINK, --midi-out LINK
                        auto, alsa, alsa:PORT, jack, jack:PORT, raw:DEVICE, loopback
  --card-address HEX, --card-irq N
)";
  const std::string exits = R"(
Exit status: 0 done, 1 something was lost, skipped or differs (stderr says what),
2 bad command line or a file that cannot be read or written, 3 run-time error,
128+N stopped by signal N.
)";
  if (command == "send") {
    return R"(Usage: mox_ime send FILE [OPTION]...
Send the bytes of FILE to the MIDI output: HEX text (two hexadecimal digits an item), or
raw System Exclusive messages when FILE ends in .syx. The file is checked first: items
that are not bytes, stray bytes of a .syx file and SysEx messages without F7 are listed
and nothing is sent, unless --skip-bad is given. Progress goes to stderr.

  --byte-delay MS       wait after every byte (0 to 60000, default 0)
  --f7-delay MS         wait after every F7, after the byte delay (default 0)
  --skip-bad            send the good bytes and report what was skipped
  --quiet               no progress lines
)" + link + exits;
  }
  if (command == "capture") {
    return R"(Usage: mox_ime capture FILE [OPTION]...
Record what arrives at the MIDI input into FILE: HEX text, or raw SysEx messages when FILE
ends in .syx (other bytes are then counted and reported, not written). Ends after --count
bytes, after --idle seconds without a byte, or on SIGINT/SIGTERM/SIGHUP, which is the
ordinary end here. FILE is replaced only when the capture is complete. Bytes dropped
because the input overflowed are reported and give exit status 1.

  --count BYTES         stop after this many bytes
  --idle SECONDS        stop when nothing arrived for this long
  --quiet               no progress lines
)" + link + exits;
  }
  if (command == "sysex") {
    return R"(Usage: mox_ime sysex "F0 .. F7" [--catch FILE] [OPTION]...
Send one System Exclusive message, given as hexadecimal bytes from F0 to F7, back to back.
With --catch, the input is recorded from before the first byte goes out, so an answer
that starts while the message still leaves is kept, into FILE (HEX text, or .syx);
the catch ends as capture does, after 3 idle seconds unless --count or --idle say otherwise.

  --catch FILE          record the answer into FILE
  --count BYTES         end the catch after this many bytes
  --idle SECONDS        end the catch after this long without a byte (default 3)
  --quiet               no progress lines
)" + link + exits;
  }
  if (command == "compare") {
    return R"(Usage: mox_ime compare A B
Compare two HEX text files (or .syx files) byte by byte and list every difference with
its location, as the full-screen compare does, then the totals. Files of different
lengths differ.

Exit status: 0 the same, 1 different, 2 a file that cannot be read.
)";
  }
  if (command == "convert") {
    return R"(Usage: mox_ime convert IN OUT
Convert between HEX text and .syx (by each file's extension). A .syx file holds whole
SysEx messages only: stray bytes, messages without F7 and real-time bytes inside a
message are listed and nothing is written, unless --skip-bad is given. OUT is replaced
only once it is fully written.

  --skip-bad            write the good bytes and report what was skipped
)" + exits;
  }
  return "";
}

}  // namespace vz::batch
