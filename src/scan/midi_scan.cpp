// MidiScan: counts a HEX text file, then pages through it from a buffer of 20 pages that is
// read again around the page asked for whenever paging leaves it.
#include "scan/midi_scan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "pc/dos_text.h"
#include "pc/keys.h"
#include "scan/tallies.h"
#include "toolkit/pictures.h"

namespace vz::scan {

namespace {

constexpr int kRowsPerPage = 16;
constexpr int kBytesPerRow = 16;
constexpr int kBytesPerPage = kRowsPerPage * kBytesPerRow;
constexpr std::size_t kKeptChars = 48;
constexpr int kBufferPages = 20;
constexpr int kRefillBefore = 10;
constexpr int32_t kMostLinesWithoutWarning = 165'000;
constexpr std::size_t kReadBuffer = 10'240;

constexpr uint8_t kLabelAttr = 0x0A;
constexpr uint8_t kHexLabelAttr = 0x70;
constexpr uint8_t kItemsAttr = 0x0E;
constexpr uint8_t kTotalAttr = 0x0F;
constexpr uint8_t kCountingAttr = 0x2F;
constexpr uint8_t kSideHeadAttr = 0x2E;
constexpr uint8_t kFrameAttr = 0x20;
constexpr uint8_t kPlainAttr = 0x07;
constexpr uint8_t kFillingAttr = 0xCF;
constexpr uint8_t kStatusAttr = 0x70;
constexpr uint8_t kLegendAttr = 0x70;
constexpr uint8_t kTitleAttr = 0xF0;
constexpr uint8_t kBannerAttr = 0x2E;

constexpr toolkit::Rect kFrame{15, 4, 65, 21};
constexpr toolkit::Rect kPageArea{16, 5, 64, 20};
constexpr int kFirstItemRow = 5;
constexpr int kItemsCol = 17;

constexpr char kCounting[] =
    " \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Opening & Counting Number of Bytes... ";
constexpr char kColumnNumbers[] = " 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15";
constexpr char kFrameHeader[] = " 0h 1h 2h 3h 4h 5h 6h 7h 8h 9h Ah Bh Ch Dh Eh Fh ";
constexpr char kFilling[] = "  F I L L I N G   B U F F E R   . . .   ";
constexpr char kBanner[] = " Vuzoror Software Works  (c) 1991 ";
static_assert(sizeof(kFrameHeader) - 1 == 49, "the header fills the frame's top edge");
static_assert(sizeof(kBanner) - 1 == 34, "the banner fills columns 44 to 77");

constexpr uint8_t kEscChar = 27;
constexpr uint8_t kEnhancedChar = 0xE0;

using Page = std::array<std::string, kRowsPerPage>;

class Viewer {
 public:
  Viewer(console::Console& console, const std::string& name)
      : console_(console),
        screen_(console.screen()),
        name_(name),
        reader_(console.machine().dos, kReadBuffer) {}

  void Run();

 private:
  void ShowCounting();
  void DrawFixedParts(int32_t bytes);
  void DrawRowLabels();
  bool Refill();
  void DrawPage();
  void Act(uint16_t key);
  // A failure alert has been shown: the key that dismissed it means nothing to the menu.
  void LeaveAfterFailure();

  console::Console& console_;
  toolkit::Screen& screen_;
  const std::string name_;
  pc::DosTextReader reader_;
  int32_t total_pages_ = 1;
  int32_t page_ = 1;
  int32_t first_ = 1;
  int32_t last_ = 1;
  bool refill_ = true;
  std::vector<Page> buffer_;
};

void Viewer::ShowCounting() {
  screen_.ClearScreen();
  screen_.FastWrite(kCounting, 1, 1, kCountingAttr);
  screen_.FastWrite(" \xC0\x10 " + name_ + " ", 2, 1, kCountingAttr);
}

void Viewer::DrawFixedParts(int32_t bytes) {
  screen_.FastCenter("Total Bytes: " + toolkit::FormatNumber(toolkit::kBigNumberPicture, bytes),
                     screen_.Rows() - 2, kTotalAttr);
  screen_.FastWrite(kColumnNumbers, 3, 17, kLabelAttr);
  screen_.FastWrite(" DECIMAL  HEX ", 4, 1, kSideHeadAttr);
  screen_.FastWrite("  HEX  DECIMAL  ", 4, 64, kSideHeadAttr);
  screen_.Box(kFrame, toolkit::frames::kStyleA, kFrameAttr, kFrameHeader, kFrameAttr);
  screen_.SetWindow(kPageArea);
}

// Rows are labelled as if every line held 16 items, so a short line (ended by an F7) does
// not move the labels of the lines after it. The hexadecimal labels keep the low 16 bits.
void Viewer::DrawRowLabels() {
  for (int r = 0; r < kRowsPerPage; ++r) {
    const int64_t start = int64_t{kBytesPerPage} * (page_ - 1) + int64_t{kBytesPerRow} * r;
    const int64_t end = start + kBytesPerRow - 1;
    const int row = kFirstItemRow + r;
    char text[32];
    std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(start));
    screen_.FastWrite(text, row, 1, kLabelAttr);
    std::snprintf(text, sizeof text, "%-10lld", static_cast<long long>(end));
    screen_.FastWrite(text, row, 71, kLabelAttr);
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(start & 0xFFFF));
    screen_.FastWrite(text, row, 11, kHexLabelAttr);
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(end & 0xFFFF));
    screen_.FastWrite(text, row, 66, kHexLabelAttr);
  }
}

// Reads the pages from 10 before the page asked for (at least the first) up to 20 pages, or
// to the last page. The file is read again from its start each time.
bool Viewer::Refill() {
  screen_.FillRect({1, 1, 80, 2}, ' ', kPlainAttr);
  screen_.FastWrite(kFilling, 1, 1, kFillingAttr);
  screen_.ClearWindow();
  console_.machine().Present();

  first_ = std::max(1, page_ - kRefillBefore);
  if (reader_.Open(name_) != pc::DosError::kNone) {
    ScanAlert(console_, " Can't open " + name_);
    return false;
  }
  std::string line;
  const int64_t skip = int64_t{first_ - 1} * kRowsPerPage;
  for (int64_t i = 0; i < skip && ReadKeptLine(reader_, 0, line); ++i) {
  }
  buffer_.clear();
  for (int32_t slot = 1; slot <= kBufferPages && first_ + slot - 1 <= total_pages_; ++slot) {
    Page& page = buffer_.emplace_back();
    for (auto& kept : page) ReadKeptLine(reader_, kKeptChars, kept);
  }
  if (reader_.error() != pc::DosError::kNone) {
    ScanAlert(console_, " Can't read " + name_);
    return false;
  }
  last_ = first_ + static_cast<int32_t>(buffer_.size()) - 1;
  return true;
}

void Viewer::DrawPage() {
  screen_.ClearWindow();
  screen_.FastWrite(std::string(40, ' '), 1, 1, kPlainAttr);
  screen_.FastWrite(" File: " + name_ + "     Page: " + std::to_string(page_) + " of " +
                        std::to_string(total_pages_) + " " + std::string(8, ' '),
                    1, 1, kStatusAttr);
  const int rows = screen_.Rows();
  screen_.FastWrite("ESC", rows, 1, kLegendAttr);
  screen_.FastWrite("=Quit", rows, 4, kLegendAttr);
  screen_.FastWrite("PGUP", rows, 10, kLegendAttr);
  screen_.FastWrite("PGDN", rows, 15, kLegendAttr);
  screen_.FastWrite("HOME", rows, 20, kLegendAttr);
  screen_.FastWrite("END", rows, 25, kLegendAttr);
  screen_.FastWrite("M", rows, 29, kLegendAttr);
  screen_.FastWrite("=Mid", rows, 30, kLegendAttr);
  screen_.FastWrite("MIDISCAN", rows, 35, kTitleAttr);
  screen_.FastWrite(kBanner, rows, 44, kBannerAttr);

  const Page& page = buffer_.at(static_cast<std::size_t>(page_ - first_));
  for (int r = 0; r < kRowsPerPage; ++r) {
    screen_.FastWrite(page[static_cast<std::size_t>(r)], kFirstItemRow + r, kItemsCol, kItemsAttr);
  }
}

// Home, End, PgDn and PgUp are known by their scan codes alone, so the keypad's 7, 1, 3 and
// 9 serve whatever the NumLock state; m always reads the middle page again, M only moves.
void Viewer::Act(uint16_t key) {
  namespace keys = pc::keys;
  const int32_t mid = std::max(1, total_pages_ / 2);
  const uint8_t ch = keys::Char(key);
  const uint8_t scan = keys::Scan(key);
  if (ch == 'm') {
    page_ = mid;
    refill_ = true;
  } else if (ch == 'M') {
    if (page_ != mid) {
      page_ = mid;
      refill_ = true;
    }
  } else if (scan == keys::Scan(keys::kHome)) {
    if (page_ > 1) {
      page_ = 1;
      refill_ = 1 < first_;
    }
  } else if (scan == keys::Scan(keys::kEnd)) {
    if (page_ < total_pages_) {
      page_ = total_pages_;
      refill_ = page_ > last_;
    }
  } else if (scan == keys::Scan(keys::kPgDn)) {
    if (page_ < total_pages_) {
      ++page_;
      refill_ = page_ > last_;
    }
  } else if (scan == keys::Scan(keys::kPgUp)) {
    if (page_ > 1) {
      --page_;
      refill_ = page_ < first_;
    }
  }
}

void Viewer::LeaveAfterFailure() {
  screen_.FullWindow();
  console::FlushKeyboard(console_);
}

void Viewer::Run() {
  if (!console_.machine().dos.PlainFileExists(name_)) return;
  screen_.FullWindow();

  ShowCounting();
  const std::optional<int32_t> lines = TallyLines(console_, name_);
  if (!lines) return LeaveAfterFailure();
  ShowCounting();
  const std::optional<int32_t> bytes = TallyBytes(console_, name_);
  if (!bytes) return LeaveAfterFailure();

  if (reader_.Open(name_) != pc::DosError::kNone) {
    ScanAlert(console_, " Can't open " + name_);
    return LeaveAfterFailure();
  }
  uint16_t key = 0;
  // A warning only: the key that dismisses it is the first one the pages act on.
  if (*lines > kMostLinesWithoutWarning) ScanAlert(console_, " File too large! " + name_);

  total_pages_ = *lines / kRowsPerPage + 1;
  page_ = 1;
  refill_ = true;
  DrawFixedParts(*bytes);

  while (pc::keys::Char(key) != kEscChar) {
    DrawRowLabels();
    if (refill_) {
      refill_ = false;
      if (!Refill()) return LeaveAfterFailure();
    }
    DrawPage();
    key = console_.machine().ReadKey();
    if (pc::keys::Char(key) == kEnhancedChar && pc::keys::Scan(key) != 0) key &= 0xFF00;
    Act(key);
  }
  screen_.FullWindow();
  reader_.Close();
  // The viewer reads keys only; a click made meanwhile is not left for the menu.
  console_.machine().mouse.ClearPresses();
}

}  // namespace

void MidiScan(console::Console& console, const std::string& name) {
  Viewer(console, name).Run();
}

}  // namespace vz::scan
