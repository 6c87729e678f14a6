// The program's start-up: screen set-up and splash, the start values of AppSettings, the
// card's address and IRQ from MOX_IME.CFG (or the dialog), and the one open of the card
// that decides whether MIDI is available for the run.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "shell/app_settings.h"
#include "shell/config_file.h"

namespace vz::shell {

// Runs the start-up up to the point where the main menu starts, leaving attribute bit 7 in
// blink mode and the card open when it answered. settings receives the start values of the
// start-up drive and the card's figures. nullopt: go on to the main menu; otherwise the
// program ends at once with the stop's exit code (a configuration that does not parse or
// cannot be saved). link_note, when not empty, is shown on its own line under the failure
// lines when the card does not open (why the host has no card there).
std::optional<StartupStop> RunStartup(console::Console& console, midi::MidiDriver& driver,
                                      AppSettings& settings, const std::string& link_note = {});

// The card's address as the screens show it: four upper-case hexadecimal digits.
std::string AddressHex(uint16_t address);

}  // namespace vz::shell
