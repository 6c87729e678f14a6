// MOX_IME.CFG: the card's address and IRQ in the root of the start-up drive, the rules that
// parse them, and the dialog that asks for them when the file cannot be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "pc/dos.h"
#include "shell/app_settings.h"

namespace vz::shell {

// The program ends at once with this exit code instead of going on. The screen keeps what it
// shows; note says why, for the restored terminal (empty when there is nothing to add).
struct StartupStop {
  int exit_code = 0;
  std::string note;
};

// "D:\MOX_IME.CFG" for drive D.
std::string ConfigFileName(char drive);

// Blanks are spaces; a tab counts as any other character.
// The address: trailing blanks are removed, then only hexadecimal digits (either case) may
// remain, at least one, not even a leading blank. The value must fit 16 bits: leading zeros
// are fine ("00330"), a larger value ("12345") is refused like any other text that does not
// parse, since cutting it to 16 bits would name an address nobody typed.
std::optional<uint16_t> ParseAddress(std::string_view text);

// The IRQ: leading and trailing blanks are ignored, then a decimal integer (an optional sign
// and at least one digit) in the 16-bit signed range.
std::optional<int16_t> ParseIrq(std::string_view text);

// Reads the two lines of drive's MOX_IME.CFG into address_text and irq_text by the DOS text
// rules (a line ends at CR, the file at Ctrl-Z; a missing line reads as empty; each line is
// kept to its first 255 characters). False when the file cannot be opened (both texts are
// left alone). A read error after the open throws std::runtime_error.
bool ReadConfigFile(pc::Dos& dos, char drive, std::string& address_text, std::string& irq_text);

// Creates (or empties) drive's MOX_IME.CFG and writes address_text CR LF irq_text CR LF.
// False when it cannot be created. A write error after the create throws std::runtime_error.
bool WriteConfigFile(pc::Dos& dos, char drive, std::string_view address_text,
                     std::string_view irq_text);

// The dialog run when MOX_IME.CFG cannot be opened: the not-found line and a wait for a key
// (a mouse click does not count), the three help lines, the address and IRQ prompts on
// settings.AddressText and settings.IrqText (each parsed into MidiAddress and MidiIrq), and
// the offer to save. nullopt: go on with the texts; otherwise the program must stop (a text
// that does not parse, a file that cannot be created).
std::optional<StartupStop> RunConfigDialog(console::Console& console, AppSettings& settings);

// The note for a text that does not parse, naming where it came from and showing it.
std::string BadConfigNote(std::string_view what, std::string_view text, std::string_view where);

}  // namespace vz::shell
