// The Dec/Hex/Binary chart: 64 values a page on a 25-row screen, 128 on the tall screens.
#include "scan/hex_bin_chart.h"

#include <cstdio>

#include "pc/keys.h"

namespace vz::scan {

namespace {

constexpr int kValues = 256;
constexpr int kEntriesPerRow = 4;
constexpr uint8_t kDecimalColor = 2;
constexpr uint8_t kHexColor = 15;
constexpr uint8_t kBinaryColor = 14;
constexpr uint8_t kClosingColor = 15;
constexpr uint8_t kFrameAttr = 0x02;
constexpr uint8_t kHeaderAttr = 0x20;
constexpr uint8_t kBannerAttr = 0x2F;
constexpr uint8_t kNoticeAttr = 0x70;

constexpr char kNotice[] = " Press <ESC> <Mouse Right> to quit, any other for more ";
constexpr char kHeader[] = " DEC HEX BINARY  DEC HEX BINARY  DEC HEX BINARY  DEC HEX BINARY  ";
constexpr char kBanner[] = " Mox Midi Works - VuzOror II 91 ";  // 32 characters
constexpr char kClosingLine[] = "            VuzOror II";

static_assert(sizeof(kBanner) - 1 == 32);

struct Geometry {
  int values_per_page;
  toolkit::Rect frame;
  toolkit::Rect window;
};

// 25 rows: 64 values, window rows 6 to Rows - 3 (17 rows: 16 of entries and the closing
// line). The tall screens show 128 values: 32 rows of entries and the closing line. On 50
// rows the window ends at Rows - 12 and holds those 33 rows exactly. On 43 rows that bottom
// would leave 26 rows and scroll the top of every page away unseen, so there the frame goes
// down to Rows - 2 as on the 25-row screen, giving 35 rows.
Geometry GeometryFor(int rows) {
  if (rows <= 25) return {64, {6, 5, 72, rows - 2}, {7, 6, 70, rows - 3}};
  constexpr int kTallPageRows = 128 / kEntriesPerRow + 1;
  int frame_bottom = rows - 11;
  if (frame_bottom - 1 - 6 + 1 < kTallPageRows) frame_bottom = rows - 2;
  return {128, {6, 5, 72, frame_bottom}, {7, 6, 70, frame_bottom - 1}};
}

void WriteEntry(toolkit::Screen& screen, int value) {
  const std::string entry = ChartEntry(value);
  screen.TextColor(kDecimalColor);
  screen.Write(std::string_view(entry).substr(0, 4));
  screen.TextColor(kHexColor);
  screen.Write(std::string_view(entry).substr(4, 3));
  screen.TextColor(kBinaryColor);
  screen.Write(std::string_view(entry).substr(7));
}

// The pointer shows whatever the caller's show/hide count was.
void ShowPointer(pc::Mouse& mouse) {
  for (int i = 0; i < 64 && mouse.present() && !mouse.visible(); ++i) mouse.Show();
}

}  // namespace

std::string ChartEntry(int value) {
  char text[24];
  std::snprintf(text, sizeof text, " %3d %02X ", value, value);
  std::string entry(text);
  for (int bit = 7; bit >= 0; --bit) entry += (value >> bit & 1) ? '1' : '0';
  return entry;
}

void HexBinChart(toolkit::Screen& screen, toolkit::Input& input) {
  auto& mouse = screen.machine().mouse;
  const uint8_t caller_attr = screen.TextAttr();

  mouse.Hide();
  screen.FullWindow();
  screen.ClearScreen();
  input.mouse().events = true;
  screen.ClearWindow();

  const int rows = screen.Rows();
  screen.FastCenter(kNotice, rows, kNoticeAttr);
  const Geometry geometry = GeometryFor(rows);
  screen.Box(geometry.frame, toolkit::frames::kStyleA, kFrameAttr, kHeader, kHeaderAttr);
  screen.FastCenter(kBanner, geometry.frame.bottom, kBannerAttr);
  screen.SetWindow(geometry.window);
  ShowPointer(mouse);

  int first = 0;
  for (;;) {
    screen.ClearWindow();
    const int last = first + geometry.values_per_page - 1;
    for (int value = first; value <= last; ++value) WriteEntry(screen, value);
    screen.TextColor(kClosingColor);
    screen.Write(kClosingLine);

    const uint16_t key = input.ReadKeyOrButton();
    if (key == pc::keys::kEsc || key == pc::keys::kMouseRight) break;
    first = last + 1 == kValues ? 0 : last + 1;
  }

  screen.SetTextAttr(caller_attr);
  screen.FullWindow();
  screen.ClearScreen();
}

}  // namespace vz::scan
