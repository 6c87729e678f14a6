// The system panel of the main screen (memory, EMS, DOS version, coprocessor, volume label,
// disk figures, the current file) and the screen-size toggle between 25 rows and the 8x8 font.
#pragma once

#include <optional>
#include <string>

#include "pc/dos.h"
#include "shell/app_settings.h"
#include "toolkit/screen.h"

namespace vz::shell {

// Measures the machine and writes the panel lines at column 1, rows counted from the bottom,
// in text colour 0Eh with the cursor hidden; "FILE: " + CurrentFile on the last row.
void DrawSystemPanel(toolkit::Screen& screen, const AppSettings& settings);

// The volume label of drive (a letter) without its dot; nullopt when the drive has none.
std::optional<std::string> VolumeLabel(pc::Dos& dos, char drive);

// Switches a colour EGA or VGA between 25 rows and the 8x8 font (43 or 50 rows); below an EGA
// the mode stays. Either way the screen is cleared and the mouse pointer shown afterwards.
void ToggleScreenSize(toolkit::Screen& screen);

}  // namespace vz::shell
