// MOX_IME.CFG: reading, parsing, the configuration dialog and saving.
#include "shell/config_file.h"

#include <cctype>
#include <utility>

namespace vz::shell {

namespace {

constexpr uint8_t kNotFoundAttr = 0x4F;  // bright white on red
constexpr uint8_t kPressKeyAttr = 0x07;
constexpr uint8_t kMustEnterAttr = 0x2F;  // bright white on green
constexpr uint8_t kHelpAttr = 0x2E;       // yellow on green
constexpr uint8_t kEchoAttr = 0x0F;
constexpr uint8_t kSaveAttr = 0x4E;  // yellow on red

constexpr uint8_t kPromptRow = 12;
constexpr uint32_t kStopMessageMs = 3000;
constexpr uint8_t kAddressMax = 4;
constexpr uint8_t kIrqMax = 1;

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

StartupStop StopWithMessage(console::Console& console, const std::string& message, int row,
                            std::string note) {
  console.screen().FastCenter(message, static_cast<uint8_t>(row), kSaveAttr);
  // The pause presents the screen: without it the message would never reach the terminal.
  console.machine().DelayMs(kStopMessageMs);
  return StartupStop{kConfigStopExitCode, std::move(note)};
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
    return StartupStop{kConfigStopExitCode,
                       BadConfigNote("address", settings.AddressText, "configuration dialog")};
  settings.MidiAddress = *address;
  screen.FastCenter(" ADDR: " + settings.AddressText, 14, kEchoAttr);

  console::PromptLine(console, "     Enter Midi Card IRQ: ", settings.IrqText, kPromptRow, 1,
                      kIrqMax, kIrqMax);
  const auto irq = ParseIrq(settings.IrqText);
  if (!irq) {
    return StartupStop{kConfigStopExitCode,
                       BadConfigNote("IRQ", settings.IrqText, "configuration dialog")};
  }
  settings.MidiIrq = *irq;
  screen.FastCenter("IRQ: " + settings.IrqText, 15, kEchoAttr);

  screen.FastCenter(" Save " + name + "  (Y/N)? ", 17, kSaveAttr);
  if (ReadYesNo(machine) == 'N') return std::nullopt;

  if (!WriteConfigFile(machine.dos, settings.LoggedDrive, settings.AddressText, settings.IrqText)) {
    return StopWithMessage(console, " Error creating " + name + " ... ", 7,
                           name + ": cannot be created; the program stops");
  }
  return std::nullopt;
}

}  // namespace vz::shell
