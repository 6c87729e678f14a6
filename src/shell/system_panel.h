// The system panel of the main screen (memory, EMS, DOS version, coprocessor, volume label,
// disk figures, the current file) and the screen-size toggle between 25 rows and the 8x8 font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "shell/app_settings.h"
#include "toolkit/screen.h"

namespace vz::shell {

// What the panel shows, as measured on one pass.
struct SystemFigures {
  uint16_t ram_kb = 0;
  int64_t free_heap_bytes = 0;
  int64_t extended_bytes = 0;
  int64_t free_extended_bytes = 0;
  bool ems_present = false;
  int32_t ems_total_pages = -1;  // -1 when the count failed
  int32_t ems_free_pages = -1;
  uint8_t ems_version = 0;  // major in the high four bits, minor in the low four
  pc::DosVersion dos_version;
  bool coprocessor = false;
  std::optional<std::string> volume_label;
  char logged_drive = 'C';
  // Get-disk-free-space of the DOS default drive; sectors per cluster -1 when it failed.
  int64_t clusters = 0, bytes_per_sector = 0, sectors_per_cluster = -1, free_clusters = 0;
  // Size and free bytes of the logged drive; -1 for a drive that does not exist.
  int64_t drive_bytes = -1, drive_free_bytes = -1;
  std::string current_file;
};

SystemFigures MeasureSystem(pc::Machine& machine, const AppSettings& settings);

struct PanelLine {
  int row;  // screen row, from 1
  std::string text;
};
// The panel's lines for a screen of rows rows, top to bottom; rows are
// not written.
std::vector<PanelLine> SystemPanelLines(const SystemFigures& figures, int rows);

// Measures the machine and writes the panel lines at column 1, rows counted from the bottom,
// in text colour 0Eh with the cursor hidden; "FILE: " + CurrentFile on the last row.
void DrawSystemPanel(toolkit::Screen& screen, const AppSettings& settings);

// The volume label of drive (a letter) without its dot; nullopt when the search answers file
// not found or no more files. Any other DOS error counts as found, with an empty label.
std::optional<std::string> VolumeLabel(pc::Dos& dos, char drive);

// Switches an EGA or VGA between 25 rows and the 8x8 font (43 or 50 rows) and ranges the mouse
// over the new screen; below an EGA the mode stays. Either way the screen is cleared (07h) and
// the mouse pointer shown afterwards.
void ToggleScreenSize(toolkit::Screen& screen);

}  // namespace vz::shell
