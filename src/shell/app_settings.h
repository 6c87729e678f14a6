// AppSettings: the one record of settings and current names the whole program shares. The
// shell owns it for the run; tools receive its fields by reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vz::shell {

struct AppSettings {
  // Longest text any of the string fields keeps.
  static constexpr std::size_t kMaxText = 255;

  // The start values of a run begun on drive logged_drive (a letter, either case): the
  // drive-rooted names hang off it, the card is taken as 330h on IRQ 2 until the
  // configuration says otherwise, and MIDI counts as unavailable until the card has opened.
  static AppSettings StartValues(char logged_drive);

  // The drive that drive-rooted default names and the DOS shell use, upper case.
  char LoggedDrive = 'C';
  // The current file or path, shown after "FILE: " on the main screen.
  std::string CurrentFile = "C:\\";
  std::string PrintFile;
  // Proposed by New File and Make Directory.
  std::string NewFileName = "C:\\MOXNEW.HEX";
  std::string NewDirName = "C:\\MOXNEWDIR";
  // The heading printed in page headers.
  std::string PrintHeading;
  // BulkDump's delay after every byte and the extra delay after every F7.
  int16_t ByteDelay = 0;
  int16_t F7Delay = 0;
  // The card's address and IRQ as typed (the two lines of MOX_IME.CFG).
  std::string AddressText = "0330";
  std::string IrqText = "2";
  // The parsed address and IRQ; both 0 for the rest of the run once the card failed to open.
  uint16_t MidiAddress = 0x330;
  int16_t MidiIrq = 2;
  // True once the card opened at start-up; every MIDI tool tests it first.
  bool MidiAvailable = false;
};

// The default names a drive gives: "D:\MOXNEW.HEX" and "D:\MOXNEWDIR".
std::string NewFileNameFor(char drive);
std::string NewDirNameFor(char drive);

}  // namespace vz::shell
