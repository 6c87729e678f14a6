// Command-line options and environment variables of mox_ime. Every value is checked here,
// so a mistake is reported in plain words before the screen is taken over.
#include "host/options.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vz::host {

namespace {

constexpr std::string_view kProgram = "mox_ime";

std::string Error(const std::string& text) {
  return std::string(kProgram) + ": " + text + "\nTry '" + std::string(kProgram) +
         " --help' for the options.";
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A MIDI link as the card's host side understands it.
bool ValidLink(const std::string& link) {
  if (link == "auto" || link == "alsa" || link == "jack" || link == "loopback" || link == "none") {
    return true;
  }
  for (std::string_view prefix : {"alsa:", "jack:", "raw:"}) {
    if (StartsWith(link, prefix) && link.size() > prefix.size()) return true;
  }
  return false;
}

std::optional<std::string> CheckLink(const std::string& what, const std::string& link) {
  if (ValidLink(link)) return std::nullopt;
  return Error(what + ": '" + link +
               "' is not a MIDI link (use auto, alsa, alsa:PORT, jack, jack:PORT, raw:DEVICE, "
               "loopback or none)");
}

std::optional<std::string> ParseAddress(const std::string& what, const std::string& text,
                                        uint16_t& address) {
  std::string_view digits = text;
  if (StartsWith(digits, "0x") || StartsWith(digits, "0X")) digits.remove_prefix(2);
  if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) digits.remove_suffix(1);
  unsigned long value = 0;
  bool ok = !digits.empty() && digits.size() <= 4;
  for (char c : digits) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) ok = false;
  }
  if (ok) value = std::strtoul(std::string(digits).c_str(), nullptr, 16);
  // The card takes two ports, the base and the one after it.
  if (!ok || value == 0 || value > 0xFFFE) {
    return Error(what + ": '" + text + "' is not a card address (hexadecimal, such as 330)");
  }
  address = static_cast<uint16_t>(value);
  return std::nullopt;
}

std::optional<std::string> ParseIrq(const std::string& what, const std::string& text, int& irq) {
  bool ok = !text.empty() && text.size() <= 2;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
  }
  const int value = ok ? std::atoi(text.c_str()) : -1;
  if (value < 0 || value > 15) {
    return Error(what + ": '" + text + "' is not an IRQ (a number from 0 to 15)");
  }
  irq = value;
  return std::nullopt;
}

std::optional<std::string> CheckPrinter(const std::string& what, const std::string& target) {
  if (target == "none") return std::nullopt;
  for (std::string_view prefix : {"file:", "device:", "queue:"}) {
    if (StartsWith(target, prefix) && target.size() > prefix.size()) return std::nullopt;
  }
  return Error(what + ": '" + target +
               "' is not a printer target (use file:PATH, device:PATH, queue:NAME or none)");
}

std::optional<std::string> ParseDrive(const std::string& text, HostSettings& settings) {
  const bool shaped = text.size() >= 3 && text[1] == '=' &&
                      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (!shaped) {
    return Error("--drive: '" + text + "' is not of the form X=DIR (a drive letter and a folder)");
  }
  const char letter = static_cast<char>(text[0] >= 'a' ? text[0] - 32 : text[0]);
  const std::filesystem::path folder = text.substr(2);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return Error("--drive " + std::string(1, letter) + ": '" + folder.string() +
                 "' is not a folder that exists");
  }
  for (const DriveMount& mount : settings.drives) {
    if (mount.letter == letter) {
      return Error("--drive: drive " + std::string(1, letter) + ": is given twice");
    }
  }
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec) absolute = folder;
  settings.drives.push_back({letter, absolute.lexically_normal().string()});
  return std::nullopt;
}

bool Truthy(const std::string& value) {
  return !value.empty() && value != "0" && value != "no";
}

std::optional<std::string> ApplyEnvironment(const EnvLookup& env, HostSettings& s) {
  if (auto v = env("MOX_IME_MIDI")) {
    if (auto e = CheckLink("MOX_IME_MIDI", *v)) return e;
    s.midi_in = s.midi_out = *v;
  }
  if (auto v = env("MOX_IME_MIDI_IN")) {
    if (auto e = CheckLink("MOX_IME_MIDI_IN", *v)) return e;
    s.midi_in = *v;
  }
  if (auto v = env("MOX_IME_MIDI_OUT")) {
    if (auto e = CheckLink("MOX_IME_MIDI_OUT", *v)) return e;
    s.midi_out = *v;
  }
  if (auto v = env("MOX_IME_CARD_ADDRESS")) {
    if (auto e = ParseAddress("MOX_IME_CARD_ADDRESS", *v, s.card_address)) return e;
  }
  if (auto v = env("MOX_IME_CARD_IRQ")) {
    if (auto e = ParseIrq("MOX_IME_CARD_IRQ", *v, s.card_irq)) return e;
  }
  if (auto v = env("MOX_IME_PRINTER"); v && !v->empty()) {
    if (auto e = CheckPrinter("MOX_IME_PRINTER", *v)) return e;
    s.printer = *v;
  }
  if (auto v = env("MOX_IME_NO_SOUND")) {
    if (Truthy(*v)) s.sound = false;
  }
  if (auto v = env("MOX_IME_NO_EMS")) {
    if (Truthy(*v)) s.ems = false;
  }
  return std::nullopt;
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, const EnvLookup& env,
                                        HostSettings& settings) {
  if (auto e = ApplyEnvironment(env, settings)) return e;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    if (StartsWith(name, "--")) {
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // Flags.
    if (name == "--help" || name == "-h" || name == "--version" || name == "-V" ||
        name == "--list-midi" || name == "--no-sound" || name == "--no-ems") {
      if (inline_value) return Error("option '" + name + "' takes no value");
      if (name == "--help" || name == "-h") settings.help = true;
      if (name == "--version" || name == "-V") settings.version = true;
      if (name == "--list-midi") settings.list_midi = true;
      if (name == "--no-sound") settings.sound = false;
      if (name == "--no-ems") settings.ems = false;
      continue;
    }
    static constexpr std::string_view kValued[] = {"--drive",    "--midi",         "--midi-in",
                                                   "--midi-out", "--card-address", "--card-irq",
                                                   "--printer"};
    bool valued = false;
    for (std::string_view v : kValued) valued = valued || name == v;
    if (!valued) {
      if (StartsWith(name, "-")) return Error("unknown option '" + name + "'");
      return Error("unexpected argument '" + name + "' (the program takes options only)");
    }
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Error("option '" + name + "' needs a value");
    }
    std::optional<std::string> error;
    if (name == "--drive") {
      error = ParseDrive(value, settings);
    } else if (name == "--midi") {
      error = CheckLink(name, value);
      settings.midi_in = settings.midi_out = value;
    } else if (name == "--midi-in") {
      error = CheckLink(name, value);
      settings.midi_in = value;
    } else if (name == "--midi-out") {
      error = CheckLink(name, value);
      settings.midi_out = value;
    } else if (name == "--card-address") {
      error = ParseAddress(name, value, settings.card_address);
    } else if (name == "--card-irq") {
      error = ParseIrq(name, value, settings.card_irq);
    } else if (name == "--printer") {
      error = CheckPrinter(name, value);
      settings.printer = value;
    }
    if (error) return error;
  }
  return std::nullopt;
}

std::string HelpText() {
  return R"(Usage: mox_ime [OPTION]...
VuzOror II, the Integrated Midi Environment, in this terminal.
Run without options, C: is your home folder (or the folder you start in, when that lies
outside it) and the MIDI card is wired to the first MIDI system found.

Options:
  --drive X=DIR         mount the folder DIR as drive X: (repeatable; may replace C:)
  --midi LINK           the MIDI card's link, both directions
  --midi-in LINK        the link the card receives from
  --midi-out LINK       the link the card sends to
                          LINK: auto, alsa, alsa:PORT, jack, jack:PORT, raw:DEVICE,
                          loopback or none (default auto)
  --list-midi           print the MIDI ports that can be seen, then exit
  --card-address HEX    the card's I/O address, as its jumpers set it (default 330)
  --card-irq N          the card's IRQ line, 0 to 15 (default 2)
  --printer TARGET      where LPT1 prints: file:PATH, device:PATH (such as
                          /dev/usb/lp0), queue:NAME (a print queue) or none (default)
  --no-sound            keep the speaker silent
  --no-ems              a machine without expanded memory (the DOS shell's swap
                          then goes to a file)
  -h, --help            show this help, then exit
  -V, --version         show the version, then exit

Batch commands (without the screen, for scripts; mox_ime COMMAND --help for each):
  mox_ime send FILE            send a HEX text or .syx file to the MIDI output
  mox_ime capture FILE         record the MIDI input into a HEX text or .syx file
  mox_ime sysex "F0 .. F7" [--catch FILE]
                               send one SysEx message, and record the answer
  mox_ime compare A B          compare two HEX files (exit 0 same, 1 different)
  mox_ime convert IN OUT       HEX text to .syx and back

Environment (the options above win over these):
  MOX_IME_MIDI          like --midi
  MOX_IME_MIDI_IN       like --midi-in
  MOX_IME_MIDI_OUT      like --midi-out
  MOX_IME_CARD_ADDRESS  like --card-address
  MOX_IME_CARD_IRQ      like --card-irq
  MOX_IME_PRINTER       like --printer
  MOX_IME_NO_SOUND      set to 1 for --no-sound
  MOX_IME_NO_EMS        set to 1 for --no-ems
  NO_COLOR              set: show the screen in monochrome
  TERM                  the terminal type, for its keys and colours

Exit status: 0 normally, 1 when the menu cannot be built, 2 for a bad command line,
3 when a run-time error ends the program (the report says which), 4 when MOX_IME.CFG
does not parse, cannot be created or is not a file.
)";
}

}  // namespace vz::host
