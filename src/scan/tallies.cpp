// Line and byte tallies with their progress windows, and the scan tools' alert.
#include "scan/tallies.h"

#include <limits>

#include "midi_tools/hex_dos.h"
#include "midi_tools/hex_text.h"

namespace vz::scan {

namespace {

constexpr uint8_t kAlertAttr = 0x4F;
constexpr uint8_t kPressAttr = 0x0F;
constexpr uint8_t kTallyFrameAttr = 0x20;
constexpr int kAlertBeeps = 6;
constexpr int kDoneBeepsFirst = 10;
constexpr int kDoneBeepsSecond = 20;
constexpr uint32_t kDonePauseMs = 10;
constexpr int kWaitSliceMs = 10;
constexpr std::size_t kReadBuffer = 10'240;

constexpr char kPressNotice[] = " Press any key or click mouse... ";
constexpr char kCantOpen[] = " Can't open ";
constexpr char kCantRead[] = " Can't read ";
constexpr char kLineMark = '\xC4';
constexpr char kPairMark = '\xFE';

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;

// The progress window: a green frame from column 15, row 4 to column 65, row Rows - 4, and
// the marks written inside it, scrolling when it is full.
void OpenTallyWindow(toolkit::Screen& screen, std::string_view header) {
  const int rows = screen.Rows();
  screen.Box({15, 4, 65, rows - 4}, toolkit::frames::kStyleA, kTallyFrameAttr, header,
             kTallyFrameAttr);
  screen.SetWindow({16, 5, 64, rows - 5});
  screen.ClearWindow();
}

void CloseTallyWindow(toolkit::Screen& screen) {
  screen.FullWindow();
  screen.ClearScreen();
}

// One progress mark, shown as the pass goes on.
void Mark(console::Console& console, char mark) {
  console.screen().Write(std::string_view(&mark, 1));
  console.machine().PresentIfDue();
}

}  // namespace

void ScanAlert(console::Console& console, std::string_view message) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  const int rows = screen.Rows();
  screen.ClearScreen();
  screen.FastCenter(message, rows / 2, kAlertAttr);
  screen.FastWrite(kPressNotice, rows / 2 + 4, 1, kPressAttr);
  console::Beep(machine, kAlertBeeps);
  auto clicked = [&machine] {
    return machine.mouse.present() && (machine.PressWaiting() || machine.mouse.buttons() != 0);
  };
  while (!machine.KeyWaiting() && !clicked()) machine.WaitForInput(kWaitSliceMs);
  // A key stays for the caller; a click has done its work.
  if (!machine.KeyWaiting()) machine.mouse.ClearPresses();
}

bool ReadKeptLine(pc::DosTextReader& reader, std::size_t keep, std::string& kept) {
  kept.clear();
  if (reader.Eof()) return false;
  for (;;) {
    const int c = reader.Get();
    if (c == pc::DosTextReader::kEnd) return true;
    if (c == kCr) {
      if (reader.Peek() == kLf) reader.Get();
      return true;
    }
    if (kept.size() < keep) kept.push_back(static_cast<char>(c));
  }
}

std::optional<int32_t> TallyLines(console::Console& console, const std::string& name) {
  auto& screen = console.screen();
  pc::DosTextReader reader(console.machine().dos, kReadBuffer);
  if (reader.Open(name) != pc::DosError::kNone) {
    ScanAlert(console, kCantOpen + name);
    return std::nullopt;
  }
  OpenTallyWindow(screen, " Tally Lines ");
  int32_t count = 0;
  std::string nothing;
  while (!reader.Eof()) {
    Mark(console, kLineMark);
    ReadKeptLine(reader, 0, nothing);
    if (count < std::numeric_limits<int32_t>::max()) ++count;
  }
  const bool read_failed = reader.error() != pc::DosError::kNone;
  CloseTallyWindow(screen);
  reader.Close();
  if (read_failed) {
    ScanAlert(console, kCantRead + name);
    return std::nullopt;
  }
  return count;
}

std::optional<int32_t> TallyBytes(console::Console& console, const std::string& name) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  auto& dos = machine.dos;
  uint16_t handle = 0;
  if (dos.Open(name, pc::OpenMode::kRead, handle) != pc::DosError::kNone) {
    ScanAlert(console, kCantOpen + name);
    return std::nullopt;
  }
  OpenTallyWindow(screen, " Tally Bytes ");
  tools::DosByteSource source(dos, handle);
  std::optional<int32_t> count;
  try {
    count = tools::CountHexItems(source, [&console] { Mark(console, kPairMark); });
  } catch (const tools::HexFileError&) {
    // Counting stops at the failed read; the pass reports nothing it did not read.
  }
  CloseTallyWindow(screen);
  dos.Close(handle);
  if (!count) {
    ScanAlert(console, kCantRead + name);
    return std::nullopt;
  }
  console::Beep(machine, kDoneBeepsFirst);
  machine.DelayMs(kDonePauseMs);
  console::Beep(machine, kDoneBeepsSecond);
  return count;
}

}  // namespace vz::scan
