// Host settings: how the emulated PC is wired to this machine. They come from the command
// line and the environment; run without options the program behaves as the DOS original would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::host {

struct DriveMount {
  char letter;         // 'A'..'Z'
  std::string folder;  // host folder the drive stands for
};

struct HostSettings {
  std::vector<DriveMount> drives;  // --drive X=DIR (more drives, or another C:)
  // MIDI links, each "auto", "alsa", "alsa:PORT", "jack", "jack:PORT", "raw:DEVICE",
  // "loopback" or "none". --midi sets both directions; --midi-in and --midi-out one each.
  std::string midi_in = "auto";
  std::string midi_out = "auto";
  bool list_midi = false;         // --list-midi: print the ports that can be seen and exit
  uint16_t card_address = 0x330;  // --card-address HEX: where the card's jumpers put it
  int card_irq = 2;               // --card-irq N
  std::string printer;            // --printer TARGET: file:PATH, device:PATH, queue:NAME, none
  bool sound = true;              // --no-sound
  bool ems = true;                // --no-ems: the machine has no expanded memory
  bool help = false;
  bool version = false;
};

}  // namespace vz::host
