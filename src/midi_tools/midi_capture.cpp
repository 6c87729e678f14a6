// The capture stages shared by the Midi Reader and the SysEx catch.
#include "midi_tools/midi_capture.h"

#include <cstdio>

#include "midi_tools/hex_dos.h"
#include "midi_tools/hex_text.h"
#include "pc/dos.h"
#include "pc/keys.h"
#include "toolkit/screen.h"

namespace vz::tools {

namespace {

constexpr uint8_t kStatusAttr = 15;      // the status line, the name under a question
constexpr uint8_t kQuestionAttr = 0x20;  // questions, the frame, the file line
constexpr uint8_t kStopLineAttr = 0x2E;
constexpr uint8_t kDiskFullAttr = 0x4F;
constexpr uint8_t kBlankAttr = 0x07;
constexpr int16_t kDiskFullBeeps = 6;
constexpr uint8_t kMaxName = 50;
constexpr uint8_t kNameField = 40;
constexpr int kTotalWidth = 15;
// The longest look-free wait while nothing comes: the machine ends it as soon as MIDI arrives
// or a key is pressed, so it only bounds how often an idle capture wakes.
constexpr int kIdleWaitMs = 10;
constexpr int kLostColumn = 42;  // "Bytes lost = N" on the status line, once there are any
constexpr std::string_view kDiskFullText =
    " Not enough disk space !   [press key or mouse button] ";
constexpr std::string_view kLinkLostText = " MIDI link lost !   [press key or mouse button] ";
constexpr std::string_view kFrameHeader = " VuzOror II - Vuzoror Software Works (c) 1991 ";

const CaptureTexts kReaderTexts{
    " File already exists!   OverWrite? (Y/N)   Append? (A)  <esc>=quit ",
    " File Path or Name Error,  Press any key  <esc>=quit ",
    " File Creation Error,  Press any key   <esc>=quit ",
    "       Press any key or click mouse to stop Midi Reader       ",
};
const CaptureTexts kCatchTexts{
    " File already exists!   OverWrite? (Y/N)  Append? (A)  <esc>=quit ",
    " File Path or Name Error,  Press any key   <esc>=quit ",
    " File Creation Error,  Press any key   <esc>=quit ",
    "      Press any key or click mouse to stop Midi Reader      ",
};

char Upper(uint16_t key) {
  const auto ch = pc::keys::Char(key);
  return static_cast<char>((ch >= 'a' && ch <= 'z') ? ch - 32 : ch);
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string AddressLine(uint16_t address, int irq) {
  char text[32];
  std::snprintf(text, sizeof text, "ADDR:%04Xh  IRQ:%d", address, irq);
  return text;
}

void ClearLastTwoRows(toolkit::Screen& screen) {
  screen.Fill(screen.Rows() - 1, 1, 2 * screen.Cols(), ' ', screen.TextAttr());
}

// The name on the last row and the message on the row above it, after one beep.
void ShowProblem(console::Console& console, const std::string& name, std::string_view message) {
  auto& screen = console.screen();
  ClearLastTwoRows(screen);
  console::Beep(console.machine(), 1);
  screen.FastCenter(name, screen.Rows(), kStatusAttr);
  screen.FastCenter(message, screen.Rows() - 1, kQuestionAttr);
}

void AskForName(console::Console& console, std::string& name) {
  console::PromptLine(console, " File:", name, static_cast<uint8_t>(console.screen().Rows()), 1,
                      kMaxName, kNameField);
}

// A path or creation error: any key lets the user type another name, Esc leaves.
bool RetryAfterError(console::Console& console, std::string& name, std::string_view message) {
  ShowProblem(console, name, message);
  if (console.machine().ReadKey() == pc::keys::kEsc) return false;
  ClearLastTwoRows(console.screen());
  name.clear();
  AskForName(console, name);
  return true;
}

std::string TotalText(uint32_t total) {
  std::string digits = std::to_string(total);
  return std::string(kTotalWidth - std::min<std::size_t>(kTotalWidth, digits.size()), ' ') + digits;
}

void ShowTotal(toolkit::Screen& screen, uint32_t total) {
  screen.FastWrite("Total bytes received = " + TotalText(total), 1, 1, kStatusAttr);
}

bool EnoughSpace(pc::Dos& dos, char logged_drive) {
  pc::DiskSpace space;
  if (dos.GetDiskFreeSpace(logged_drive, space) != pc::DosError::kNone) return false;
  return space.free_bytes >= kMinFreeBytes;
}

}  // namespace

const CaptureTexts& TextsFor(CaptureKind kind) {
  return kind == CaptureKind::kReader ? kReaderTexts : kCatchTexts;
}

bool ChooseCaptureFile(console::Console& console, CaptureKind kind, uint16_t address, int irq,
                       std::string& name, pc::DosTextWriter& writer) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  auto& dos = machine.dos;
  const CaptureTexts& texts = TextsFor(kind);
  for (;;) {
    screen.FastCenter(AddressLine(address, irq), screen.Rows() - 1, kStatusAttr);
    pc::DosSearch search;
    const pc::DosError found = dos.FindFirst(name, pc::dos_attr::kDirectory, search);
    if (found == pc::DosError::kNone) {
      ShowProblem(console, name, texts.exists_question);
      uint16_t key = 0;
      char answer = 0;
      do {
        key = machine.ReadKey();
        answer = Upper(key);
      } while (key != pc::keys::kEsc && answer != 'Y' && answer != 'N' && answer != 'A');
      ClearLastTwoRows(screen);
      if (key == pc::keys::kEsc) return false;
      if (answer == 'N') {
        AskForName(console, name);
        continue;
      }
      if (answer == 'A') break;  // the old text stays, the new follows it
    } else if (found == pc::DosError::kPathNotFound) {
      if (!RetryAfterError(console, name, texts.path_error)) return false;
      continue;
    }

    // A wildcard is no name to create: the search above may have matched another file.
    uint16_t handle = 0;
    const pc::DosError created =
        HasWildcard(name) ? pc::DosError::kPathNotFound : dos.Create(name, handle);
    if (created == pc::DosError::kNone) {
      dos.Close(handle);
      break;
    }
    if (!RetryAfterError(console, name, texts.creation_error)) return false;
  }

  // The file must be there to be read before the capture appends to it.
  uint16_t handle = 0;
  bool opened =
      !HasWildcard(name) && dos.Open(name, pc::OpenMode::kRead, handle) == pc::DosError::kNone;
  if (opened) {
    dos.Close(handle);
    opened = writer.Append(name) == pc::DosError::kNone;
  }
  if (!opened) {
    screen.Fill(screen.Rows(), 1, screen.Cols(), ' ', screen.TextAttr());
    screen.FastCenter(" Unable to open file ! ", screen.Rows(), kQuestionAttr);
    console::Beep(machine, 1);
    machine.ReadKey();
    return false;
  }
  return true;
}

void DrawCaptureScreen(console::Console& console, CaptureKind kind, const std::string& name) {
  auto& screen = console.screen();
  screen.FullWindow();
  screen.ClearScreen();
  const int last = screen.Rows();
  ShowTotal(screen, 0);
  screen.FastCenter(TextsFor(kind).stop_line, 2, kStopLineAttr);
  screen.FastCenter(" Collecting HEX in text file   " + name + " ", last, kQuestionAttr);
  screen.Box({13, 4, 65, last - 4}, toolkit::frames::kDouble, kQuestionAttr, kFrameHeader,
             kQuestionAttr);
  screen.SetWindow({16, 5, 64, last - 5});
  screen.GotoXY(1, 1);
}

char CaptureDrive(const std::string& name, char logged_drive) {
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = name[0];
    return static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  }
  return logged_drive;
}

CaptureResult CaptureLoop(console::Console& console, midi::MidiDriver& driver, char file_drive,
                          pc::DosTextWriter& writer) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  DosTextSink sink(writer);
  HexCaptureWriter hex(sink);
  CaptureResult result;
  uint32_t counted = 0;
  // Bytes lost before they reached the capture: the link's input queue or the driver's ring
  // overflowed because they came faster than the card takes them.
  const pc::MidiLinkHealth at_start = machine.midi_link.Now();
  const uint32_t ring_dropped_at_start = driver.DroppedBytes();
  auto update_lost = [&](const pc::MidiLinkHealth& now) {
    const uint64_t lost = (now.lost_incoming - at_start.lost_incoming) +
                          (driver.DroppedBytes() - ring_dropped_at_start);
    if (lost == result.lost) return;
    result.lost = lost;
    screen.FastWrite("Bytes lost = " + std::to_string(lost), 1, kLostColumn, kDiskFullAttr);
  };
  auto stop_with = [&](std::string_view message) {
    console::Beep(machine, kDiskFullBeeps);
    screen.FastCenter(message, screen.Rows(), kDiskFullAttr);
    console::WaitForKeyOrButton(console);
    screen.Fill(screen.Rows(), 1, screen.Cols(), ' ', kBlankAttr);
  };
  while (!console::KeyOrButtonWaiting(console)) {
    const pc::MidiLinkHealth health = machine.midi_link.Now();
    update_lost(health);
    if (health.lost) {
      result.link_lost = true;
      stop_with(kLinkLostText);
      break;
    }
    const int16_t read = driver.ReadMidiByte();
    if (read < 0) {
      // Nothing came: wait a little for a key or the terminal rather than spin. The card's
      // FIFO and the link hold what arrives meanwhile, so no byte is lost by it.
      machine.WaitForInput(kIdleWaitMs);
      continue;
    }
    if (read == 0xFF) continue;
    // The space is checked before every byte, so a full disk never takes half an item.
    if (!EnoughSpace(machine.dos, file_drive)) {
      result.disk_full = true;
      stop_with(kDiskFullText);
      break;
    }
    // Each item is in the file before it is counted on the screen: a capture the program is
    // stopped in the middle of (a signal, a closed terminal) has every counted byte in it.
    try {
      const CapturedItem item = hex.Put(static_cast<uint8_t>(read));
      sink.Flush();
      ++counted;
      ShowTotal(screen, counted);
      screen.Write(std::string(item.digits.data(), item.digits.size()) + " ");
      if (item.line_end) screen.WriteLine();
      result.total = counted;
    } catch (const HexFileError&) {
      // The disk filled up behind the check's back (another program wrote to it). The file
      // is closed at once with what it holds; the write that failed is not retried.
      writer.Close();
      result.disk_full = true;
      stop_with(kDiskFullText);
      break;
    }
  }
  update_lost(machine.midi_link.Now());
  if (result.lost > 0 && !result.link_lost && !result.disk_full) {
    // The key that stopped the capture is taken first, so the count stays up until the next.
    console::FlushKeyboard(console);
    stop_with(" " + std::to_string(result.lost) +
              " bytes lost: they came faster than the card takes them  [press key] ");
  }
  return result;
}

void ReleaseMidiCard(midi::MidiDriver& driver) {
  driver.IgnoreIncoming();
  driver.ResetMidiInterface();
  driver.ClearMidiBuffer();
  driver.MidiClose();
}

void CloseCaptureFile(pc::DosTextWriter& writer) {
  if (!writer.IsOpen()) return;  // closed already by a capture the disk stopped
  const pc::DosError error = writer.Close();
  if (error != pc::DosError::kNone) {
    throw HexFileError("write error on a HEX text file (DOS error " +
                       std::to_string(pc::Code(error)) + ")");
  }
}

bool AskToScan(console::Console& console, CaptureKind kind, const std::string& name) {
  auto& screen = console.screen();
  screen.ClearScreen();
  screen.FullWindow();
  screen.ClearScreen();
  screen.FastCenter(" Scan through HEX file " + name + " ?  (Y/N) ", 2, kQuestionAttr);
  console::FlushKeyboard(console);
  for (;;) {
    const char answer = Upper(console.machine().ReadKey());
    if (answer == 'Y') return true;
    if (kind == CaptureKind::kReader || answer == 'N') return false;
  }
}

}  // namespace vz::tools
