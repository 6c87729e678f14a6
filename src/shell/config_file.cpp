// MOX_IME.CFG: reading, parsing, the configuration dialog and saving.
#include "shell/config_file.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "pc/dos_text.h"

namespace vz::shell {

namespace {

constexpr uint8_t kNotFoundAttr = 0x4F;  // bright white on red
constexpr uint8_t kPressKeyAttr = 0x07;
constexpr uint8_t kMustEnterAttr = 0x2F;  // bright white on green
constexpr uint8_t kHelpAttr = 0x2E;       // yellow on green
constexpr uint8_t kEchoAttr = 0x0F;
constexpr uint8_t kSaveAttr = 0x4E;  // yellow on red

constexpr uint8_t kPromptRow = 12;
constexpr uint8_t kAddressMax = 4;
constexpr uint8_t kIrqMax = 1;

bool IsBlank(char c) {
  return c == ' ';
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string DosErrorText(pc::DosError error) {
  return "DOS error " + std::to_string(pc::Code(error));
}

// The text as it can be shown on a terminal line: control codes and codes above 7Eh as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

// Waits until a key is in the keyboard buffer; mouse presses do not end this wait.
void WaitForKey(pc::Machine& machine) {
  while (!machine.KeyWaiting()) machine.WaitForInput(10);
}

// Reads keys until one is Y or N (either case); returns it upper-cased.
char ReadYesNo(pc::Machine& machine) {
  for (;;) {
    const auto ch =
        static_cast<char>(std::toupper(static_cast<unsigned char>(machine.ReadKey() & 0xFF)));
    if (ch == 'Y' || ch == 'N') return ch;
  }
}

}  // namespace

std::string ConfigFileName(char drive) {
  return std::string(1, drive) + ":\\MOX_IME.CFG";
}

std::optional<uint16_t> ParseAddress(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (!IsHexDigit(c)) return std::nullopt;
    const auto u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    value = value * 16 + static_cast<uint32_t>(u <= '9' ? u - '0' : u - 'A' + 10);
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<int16_t> ParseIrq(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

bool ReadConfigFile(pc::Dos& dos, char drive, std::string& address_text, std::string& irq_text) {
  const std::string name = ConfigFileName(drive);
  pc::DosTextReader reader(dos);
  if (reader.Open(name) != pc::DosError::kNone) return false;
  std::string lines[2];
  for (auto& line : lines) {
    if (!reader.ReadLine(line)) line.clear();
    if (line.size() > AppSettings::kMaxText) line.resize(AppSettings::kMaxText);
  }
  const pc::DosError read_error = reader.error();
  reader.Close();
  if (read_error != pc::DosError::kNone) {
    throw std::runtime_error(name + ": cannot be read (" + DosErrorText(read_error) + ")");
  }
  address_text = lines[0];
  irq_text = lines[1];
  return true;
}

bool WriteConfigFile(pc::Dos& dos, char drive, std::string_view address_text,
                     std::string_view irq_text) {
  const std::string name = ConfigFileName(drive);
  pc::DosTextWriter writer(dos);
  if (writer.Create(name) != pc::DosError::kNone) return false;
  writer.WriteLine(address_text);
  writer.WriteLine(irq_text);
  if (const pc::DosError error = writer.Close(); error != pc::DosError::kNone) {
    throw std::runtime_error(name + ": cannot be written (" + DosErrorText(error) + ")");
  }
  return true;
}

std::string BadConfigNote(std::string_view what, std::string_view text, std::string_view where) {
  return std::string(where) + ": the MIDI card " + std::string(what) + " \"" + Printable(text) +
         "\" does not parse; the program stops";
}

std::optional<StartupStop> RunConfigDialog(console::Console& console, AppSettings& settings) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  const std::string name = ConfigFileName(settings.LoggedDrive);

  screen.FastCenter(" MIDI card configuration file " + name + " not found ! ", 10, kNotFoundAttr);
  screen.FastCenter(" Press any key ", 12, kPressKeyAttr);
  WaitForKey(machine);
  screen.ClearScreen();
  console::FlushKeyboard(console);

  screen.FastCenter("        You must enter midi address and irq in order to use midi.       ", 23,
                    kMustEnterAttr);
  screen.FastCenter("            The defaults (address 330h and irq 2) are common.           ", 24,
                    kHelpAttr);
  screen.FastCenter(" Refer to your midi card manual for your settings.  DON'T EXPERIMENT !  ", 25,
                    kHelpAttr);

  console::PromptLine(console, " Enter Midi Card Address: ", settings.AddressText, kPromptRow, 1,
                      kAddressMax, kAddressMax);
  const auto address = ParseAddress(settings.AddressText);
  if (!address)
    return StartupStop{0, BadConfigNote("address", settings.AddressText, "configuration dialog")};
  settings.MidiAddress = *address;
  screen.FastCenter(" ADDR: " + settings.AddressText, 14, kEchoAttr);

  console::PromptLine(console, "     Enter Midi Card IRQ: ", settings.IrqText, kPromptRow, 1,
                      kIrqMax, kIrqMax);
  const auto irq = ParseIrq(settings.IrqText);
  if (!irq) return StartupStop{0, BadConfigNote("IRQ", settings.IrqText, "configuration dialog")};
  settings.MidiIrq = *irq;
  screen.FastCenter("IRQ: " + settings.IrqText, 15, kEchoAttr);

  screen.FastCenter(" Save " + name + "  (Y/N)? ", 17, kSaveAttr);
  if (ReadYesNo(machine) == 'N') return std::nullopt;

  if (!WriteConfigFile(machine.dos, settings.LoggedDrive, settings.AddressText, settings.IrqText)) {
    screen.FastCenter(" Error creating " + name + " ... ", 7, kSaveAttr);
    return StartupStop{0, name + ": cannot be created; the program stops"};
  }
  return std::nullopt;
}

}  // namespace vz::shell
