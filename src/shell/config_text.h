// MOX_IME.CFG as text: the rules that parse the card's address and IRQ, and reading and
// writing the two lines on a drive. Plain functions over the DOS services, no screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos.h"

namespace vz::shell {

// The exit code of a run that stops because of its configuration: a text that does not
// parse, a file that cannot be created, a name that is not a file.
constexpr int kConfigStopExitCode = 4;

// No more than this is read: two lines of 255 characters and their line ends fit many times.
constexpr std::size_t kConfigReadLimit = 4096;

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

enum class ConfigRead {
  kRead,      // both texts were read
  kNoFile,    // missing, unreadable, empty or cut short: the set-up dialog asks instead
  kNotAFile,  // the name is taken by a folder, a pipe or a device: refused
};

// The two lines of text, split the way MOX_IME.CFG is read: a line ends at CR LF, CR or LF;
// Ctrl-Z ends the text; a missing line reads as empty; each line keeps its first 255
// characters. nullopt for a cut text: empty, or its first line never ends (a save that
// stopped part way).
struct ConfigLines {
  std::string address_text;
  std::string irq_text;
};
std::optional<ConfigLines> SplitConfigText(std::string_view text);

// Reads drive's MOX_IME.CFG (at most kConfigReadLimit bytes of it) into address_text and
// irq_text; they are left alone unless the result is kRead. A read error after the open
// throws std::runtime_error.
ConfigRead ReadConfigFile(pc::Dos& dos, char drive, std::string& address_text,
                          std::string& irq_text);

// Writes address_text CR LF irq_text CR LF to drive's MOX_IME.CFG: written beside it first
// and renamed over it once complete, so a failed save leaves the old file as it was. False
// when the file cannot be created. A write error after the create throws std::runtime_error
// (nothing is left behind then).
bool WriteConfigFile(pc::Dos& dos, char drive, std::string_view address_text,
                     std::string_view irq_text);

// The note for a text that does not parse, naming where it came from and showing it.
std::string BadConfigNote(std::string_view what, std::string_view text, std::string_view where);

}  // namespace vz::shell
