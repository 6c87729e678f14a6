// The start-up sequence, from the blank screen to the main menu's start.
#include "shell/startup.h"

#include <cctype>
#include <cstdio>

#include "midi_driver/open_midi_card.h"
#include "shell/splash.h"

namespace vz::shell {

namespace {

constexpr uint32_t kFailurePauseMs = 1000;
constexpr int16_t kFailureBeeps = 10;

// Reports a card that did not open, and takes it out of use for the run.
void CardFailed(console::Console& console, AppSettings& settings, const std::string& link_note) {
  auto& screen = console.screen();
  screen.WriteLine();
  screen.WriteLine("ERROR OPENING MIDI... ADDR: " + AddressHex(settings.MidiAddress) +
                   " IRQ: " + std::to_string(settings.MidiIrq));
  settings.MidiAddress = 0;
  settings.MidiIrq = 0;
  screen.WriteLine();
  screen.WriteLine(" MIDI CARD CAN'T BE USED...");
  if (!link_note.empty()) screen.WriteLine("  (" + link_note + ")");
  console.machine().DelayMs(kFailurePauseMs);
  console::Beep(console.machine(), kFailureBeeps);
  settings.MidiAvailable = false;
}

}  // namespace

std::string AddressHex(uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", address);
  return text;
}

std::optional<StartupStop> RunStartup(console::Console& console, midi::MidiDriver& driver,
                                      AppSettings& settings, const std::string& link_note) {
  auto& screen = console.screen();
  auto& machine = console.machine();

  // The screen, keyboard and mouse services; the splash until a key or a click.
  screen.FullWindow();
  console::SetUpMouse(console);
  ShowSplash(console);

  settings = AppSettings::StartValues(machine.dos.CurrentDrive());

  machine.mouse.Hide();
  screen.HideCursor();
  screen.ClearScreen();

  const std::string config_name = ConfigFileName(settings.LoggedDrive);
  switch (ReadConfigFile(machine.dos, settings.LoggedDrive, settings.AddressText,
                         settings.IrqText)) {
    case ConfigRead::kRead:
      break;
    case ConfigRead::kNoFile:
      if (auto stop = RunConfigDialog(console, settings)) return stop;
      break;
    case ConfigRead::kNotAFile:
      return StopWithMessage(console, " " + config_name + " is not a file ! ", 10,
                             config_name + ": not a regular file; the program stops");
  }

  // Both texts are parsed again here, whether read or typed.
  const auto address = ParseAddress(settings.AddressText);
  if (!address) {
    return StartupStop{kConfigStopExitCode,
                       BadConfigNote("address", settings.AddressText, config_name)};
  }
  settings.MidiAddress = *address;
  screen.FastWrite("ADDR: " + AddressHex(settings.MidiAddress), 2, 1, screen.TextAttr());

  const auto irq = ParseIrq(settings.IrqText);
  if (!irq) {
    return StartupStop{kConfigStopExitCode, BadConfigNote("IRQ", settings.IrqText, config_name)};
  }
  settings.MidiIrq = *irq;
  screen.FastWrite(" IRQ: " + std::to_string(settings.MidiIrq), 3, 1, screen.TextAttr());

  if (midi::OpenMidiCard(driver, screen, settings.MidiAddress, settings.MidiIrq)) {
    settings.MidiAvailable = true;
  } else {
    CardFailed(console, settings, link_note);
  }

  screen.SetBlink(true);
  return std::nullopt;
}

}  // namespace vz::shell
