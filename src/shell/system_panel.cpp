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

// Writes text at column 1 of row with the cursor output, in the text colour. Whatever would
// pass the screen's right edge is cut, and the last column is written directly, so a long
// line on the bottom row does not scroll the screen.
void PanelLine(toolkit::Screen& screen, int row, std::string_view text) {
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

// Total and free bytes of a drive, -1 each when DOS cannot tell (no such drive).
struct DriveBytes {
  int64_t total = -1;
  int64_t free = -1;
};

DriveBytes BytesOf(const pc::Dos& dos, char drive) {
  pc::DiskSpace space;
  if (dos.GetDiskFreeSpace(drive, space) != pc::DosError::kNone) return {};
  return {static_cast<int64_t>(space.total_bytes), static_cast<int64_t>(space.free_bytes)};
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

void DrawSystemPanel(toolkit::Screen& screen, const AppSettings& settings) {
  pc::Machine& machine = screen.machine();
  const pc::MachineFacts& facts = machine.facts;
  pc::Dos& dos = machine.dos;
  const int r = screen.Rows();

  screen.FullWindow();
  screen.HideCursor();
  screen.SetTextAttr(kPanelAttr);

  PanelLine(screen, r - 20, "RAM: " + Num(facts.MemorySizeKb()) + " K");
  PanelLine(screen, r - 19, "     " + Num(facts.FreeHeapBytes()) + " free");
  PanelLine(screen, r - 18, "EXT: " + Num(int64_t{facts.ExtendedMemoryKb()} * 1024) + " bytes");
  PanelLine(screen, r - 17, "     " + Num(int64_t{facts.FreeExtendedKb()} * 1024) + " free");
  if (facts.EmsPresent()) {
    const pc::EmsPages pages = facts.EmsPageCounts();
    const uint8_t version = facts.EmsVersion();
    PanelLine(screen, r - 16, "EMS: " + Num(int64_t{pages.total} * 16384) + " bytes");
    PanelLine(screen, r - 15, "     " + Num(int64_t{pages.free} * 16384) + " free ");
    PanelLine(screen, r - 14,
              "    EMS Ver: " + std::string(1, static_cast<char>('0' + (version >> 4) % 10)) + "." +
                  std::string(1, static_cast<char>('0' + (version & 0x0F) % 10)));
  } else {
    PanelLine(screen, r - 16, "No EMS found.");
  }

  const pc::DosVersion version = dos.Version();
  PanelLine(screen, r - 13, "Dos Version: " + Num(version.major) + "." + Num(version.minor));
  PanelLine(screen, r - 12,
            facts.CoprocessorPresent() ? "Coprocessor Installed" : "No Coprocessor");

  const auto label = VolumeLabel(dos, settings.LoggedDrive);
  PanelLine(screen, r - 10, "Volume Label: " + (label ? *label : std::string("none")));
  PanelLine(screen, r - 9, "Drive: " + std::string(1, settings.LoggedDrive) + ":\\");

  // The cluster lines describe the DOS default drive, which Log on Drive does not change.
  pc::DiskSpace space;
  const bool known = dos.GetDiskFreeSpace(0, space) == pc::DosError::kNone;
  const int64_t sectors = known ? space.sectors_per_cluster : -1;
  PanelLine(screen, r - 8, "Clusters: " + Num(space.total_clusters));
  PanelLine(screen, r - 7, "Bytes/sector: " + Num(space.bytes_per_sector));
  PanelLine(screen, r - 6, "Sectors: " + Num(sectors));
  PanelLine(screen, r - 5, "Available clusters: " + Num(space.free_clusters));

  const DriveBytes bytes = BytesOf(dos, settings.LoggedDrive);
  PanelLine(screen, r - 3,
            toolkit::FormatNumber(toolkit::kBigNumberPicture, bytes.total) + " bytes");
  PanelLine(screen, r - 2, toolkit::FormatNumber(toolkit::kBigNumberPicture, bytes.free) + " free");
  PanelLine(screen, r, "FILE: " + settings.CurrentFile);
}

void ToggleScreenSize(toolkit::Screen& screen) {
  pc::Machine& machine = screen.machine();
  screen.FullWindow();
  screen.ClearScreen();
  machine.mouse.Hide();

  if (screen.EgaOrBetter()) screen.SetFont8x8(!screen.Font8x8());
  if (screen.Font8x8()) machine.mouse.SetRange(0, screen.Rows() - 1, 0, screen.Cols() - 1);

  screen.FullWindow();
  screen.Fill(1, 1, screen.Rows() * screen.Cols(), 0, 0x07);
  screen.ClearScreen();
  machine.mouse.Show();
}

}  // namespace vz::shell
