// The two counting passes the file viewer runs before it shows a file, each in a framed
// progress window with one mark per item, and the full-screen alert the scan tools share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "pc/dos_text.h"

namespace vz::scan {

// Shows message centred on the middle row in bright white on red over a cleared screen,
// beeps and waits for a key or a mouse click. A key is left in the keyboard queue for the
// caller's next read; a click is taken (the scan tools read the keyboard only).
void ScanAlert(console::Console& console, std::string_view message);

// Reads one line of a DOS text file and keeps at most keep of its characters in kept; the
// rest of the line and its line end are passed over without being stored, however long the
// line is. False, with kept empty, when the file had ended (or a read failed) before it.
bool ReadKeptLine(pc::DosTextReader& reader, std::size_t keep, std::string& kept);

// The lines of a DOS text file: a line ends at CR (an LF right after it belongs to the line
// end), the file at a Ctrl-Z or its physical end; a last line without a line end counts.
// Nothing when the file cannot be opened or a read fails: the alert has then been shown.
// Both tallies expect the text window to be the whole screen, and leave it so, cleared.
std::optional<int32_t> TallyLines(console::Console& console, const std::string& name);

// The items of a HEX text file (one per MIDI byte): after any run of codes up to 20h, the
// next one or two characters, cut short by a CR or a Ctrl-Z. Failures as for TallyLines.
std::optional<int32_t> TallyBytes(console::Console& console, const std::string& name);

}  // namespace vz::scan
