// The system panel of the main screen, measured afresh at every pass of the menu loop, and
// the screen-size toggle between 25 rows and the 8x8 font.
#include "shell/system_panel.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "toolkit/pictures.h"

namespace vz::shell {

namespace {

constexpr uint8_t kPanelAttr = 0x0E;  // yellow on black
constexpr int64_t kEmsPageBytes = 16384;

// Writes text at column 1 of row with the cursor output, in the text colour. Whatever would
// pass the screen's right edge is cut, and the last column is written directly, so a long
// line on the bottom row does not scroll the screen.
void WriteLine(toolkit::Screen& screen, int row, std::string_view text) {
  if (row < 1 || row > screen.Rows()) return;
  const auto cols = static_cast<std::size_t>(screen.Cols());
  text = text.substr(0, std::min(text.size(), cols));
  screen.GotoXY(1, row);
  if (text.size() == cols) {
    screen.Write(text.substr(0, cols - 1));
    screen.FastWrite(text.substr(cols - 1), row, screen.Cols(), screen.TextAttr());
  } else {
    screen.Write(text);
  }
}

std::string Num(int64_t value) {
  return std::to_string(value);
}
std::string Digit(int value) {
  return std::string(1, static_cast<char>('0' + value % 10));
}
std::string Big(int64_t value) {
  return toolkit::FormatNumber(toolkit::kBigNumberPicture, value);
}

}  // namespace

std::optional<std::string> VolumeLabel(pc::Dos& dos, char drive) {
  pc::DosSearch search;
  const std::string pattern = std::string(1, drive) + ":\\*.*";
  const pc::DosError error = dos.FindFirst(pattern, pc::dos_attr::kVolumeLabel, search);
  if (error == pc::DosError::kFileNotFound || error == pc::DosError::kNoMoreFiles) {
    return std::nullopt;
  }
  // Any other failure (an invalid drive, a disk error) counts as found, as the lookup has
  // always done; nothing was found, so the label is empty.
  if (error != pc::DosError::kNone) return std::string();
  std::string label = search.found.name;
  if (const auto dot = label.find('.'); dot != std::string::npos) label.erase(dot, 1);
  return label;
}

SystemFigures MeasureSystem(pc::Machine& machine, const AppSettings& settings) {
  const pc::MachineFacts& facts = machine.facts;
  pc::Dos& dos = machine.dos;
  SystemFigures f;
  f.ram_kb = facts.MemorySizeKb();
  f.free_heap_bytes = facts.FreeHeapBytes();
  f.extended_bytes = int64_t{facts.ExtendedMemoryKb()} * 1024;
  f.free_extended_bytes = int64_t{facts.FreeExtendedKb()} * 1024;
  f.ems_present = facts.EmsPresent();
  if (f.ems_present) {
    const pc::EmsPages pages = facts.EmsPageCounts();
    f.ems_total_pages = pages.total;
    f.ems_free_pages = pages.free;
    f.ems_version = facts.EmsVersion();
  }
  f.dos_version = dos.Version();
  f.coprocessor = facts.CoprocessorPresent();
  f.logged_drive = settings.LoggedDrive;
  f.volume_label = VolumeLabel(dos, settings.LoggedDrive);

  pc::DiskSpace space;
  if (dos.GetDiskFreeSpace(0, space) == pc::DosError::kNone) {
    f.clusters = space.total_clusters;
    f.bytes_per_sector = space.bytes_per_sector;
    f.sectors_per_cluster = space.sectors_per_cluster;
    f.free_clusters = space.free_clusters;
  }
  if (dos.GetDiskFreeSpace(settings.LoggedDrive, space) == pc::DosError::kNone) {
    // The true byte counts: the 16-bit cluster fields are clamped on big host disks.
    f.drive_bytes = static_cast<int64_t>(space.total_bytes);
    f.drive_free_bytes = static_cast<int64_t>(space.free_bytes);
  }
  f.current_file = settings.CurrentFile;
  return f;
}

std::vector<PanelLine> SystemPanelLines(const SystemFigures& f, int r) {
  std::vector<PanelLine> lines = {
      {r - 20, "RAM: " + Num(f.ram_kb) + " K"},
      {r - 19, "     " + Num(f.free_heap_bytes) + " free"},
      {r - 18, "EXT: " + Num(f.extended_bytes) + " bytes"},
      {r - 17, "     " + Num(f.free_extended_bytes) + " free"},
  };
  if (f.ems_present) {
    lines.push_back({r - 16, "EMS: " + Num(f.ems_total_pages * kEmsPageBytes) + " bytes"});
    lines.push_back({r - 15, "     " + Num(f.ems_free_pages * kEmsPageBytes) + " free "});
    lines.push_back(
        {r - 14, "    EMS Ver: " + Digit(f.ems_version >> 4) + "." + Digit(f.ems_version & 0x0F)});
  } else {
    lines.push_back({r - 16, "No EMS found."});
  }
  lines.push_back(
      {r - 13, "Dos Version: " + Num(f.dos_version.major) + "." + Num(f.dos_version.minor)});
  lines.push_back({r - 12, f.coprocessor ? "Coprocessor Installed" : "No Coprocessor"});
  lines.push_back({r - 10, "Volume Label: " + f.volume_label.value_or("none")});
  lines.push_back({r - 9, "Drive: " + std::string(1, f.logged_drive) + ":\\"});
  lines.push_back({r - 8, "Clusters: " + Num(f.clusters)});
  lines.push_back({r - 7, "Bytes/sector: " + Num(f.bytes_per_sector)});
  lines.push_back({r - 6, "Sectors: " + Num(f.sectors_per_cluster)});
  lines.push_back({r - 5, "Available clusters: " + Num(f.free_clusters)});
  lines.push_back({r - 3, Big(f.drive_bytes) + " bytes"});
  lines.push_back({r - 2, Big(f.drive_free_bytes) + " free"});
  lines.push_back({r, "FILE: " + f.current_file});
  return lines;
}

void DrawSystemPanel(toolkit::Screen& screen, const AppSettings& settings) {
  const SystemFigures figures = MeasureSystem(screen.machine(), settings);
  screen.FullWindow();
  screen.HideCursor();
  screen.SetTextAttr(kPanelAttr);
  for (const auto& line : SystemPanelLines(figures, screen.Rows())) {
    WriteLine(screen, line.row, line.text);
  }
}

void ToggleScreenSize(toolkit::Screen& screen) {
  pc::Machine& machine = screen.machine();
  screen.FullWindow();
  screen.ClearScreen();
  machine.mouse.Hide();

  // The range follows the screen both ways, so the pointer never stays below a 25-row screen.
  if (screen.EgaOrBetter() && screen.SetFont8x8(!screen.Font8x8())) {
    machine.mouse.SetRange(0, screen.Rows() - 1, 0, screen.Cols() - 1);
  }

  screen.FullWindow();
  screen.Fill(1, 1, screen.Rows() * screen.Cols(), 0, 0x07);
  screen.ClearScreen();
  machine.mouse.Show();
}

}  // namespace vz::shell
