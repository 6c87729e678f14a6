// The BulkDump sender and the delay pick list.
#include "midi_tools/bulk_dump.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "console/standard_colors.h"
#include "midi_tools/card_session.h"
#include "midi_tools/hex_dos.h"
#include "midi_tools/hex_text.h"
#include "midi_tools/midi_file_bytes.h"
#include "pc/dos.h"
#include "pc/keys.h"
#include "toolkit/pick_list.h"
#include "toolkit/pictures.h"
#include "toolkit/screen.h"

namespace vz::tools {

namespace {

constexpr uint8_t kPlainAttr = 15;
constexpr uint8_t kQuitNoticeAttr = 0x70;
constexpr uint8_t kChoiceAttr = 0x4E;
constexpr uint8_t kPickChoiceAttr = 0x4F;
constexpr uint8_t kStopNoticeAttr = 0x2F;
constexpr uint8_t kSendingAttr = 0x8E;
constexpr uint8_t kFileLineAttr = 14;
constexpr uint8_t kFrameAttr = 0x20;
constexpr uint8_t kDelayLineAttr = 0x2E;
constexpr uint8_t kEraseAttr = 0x07;
constexpr uint8_t kStoppedAttr = 0x2E;
constexpr uint8_t kSentAttr = 0x2F;
constexpr uint8_t kTotalAttr = 14;
constexpr uint8_t kLinkLostAttr = 0x4F;
constexpr uint8_t kMaxName = 50;
constexpr uint8_t kNameField = 40;
constexpr int kDelayLineRow = 22;
constexpr int kSettleLoops = 10'000;
constexpr std::string_view kFrameHeader = " VuzOror II - Vuzoror Software Works (c) 1991 ";
constexpr toolkit::Rect kDelayWindow{60, 6, 63, 23};

// The short settling pause of a fixed count of empty passes.
void SettlePause() {
  volatile int passes = 0;
  while (passes < kSettleLoops) passes = passes + 1;
}

// Closes the DOS handle when the send ends, however it ends.
class OpenFile {
 public:
  explicit OpenFile(pc::Dos& dos) : dos_(dos) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool Open(const std::string& name) {
    Close();
    open_ = dos_.Open(name, pc::OpenMode::kRead, handle_) == pc::DosError::kNone;
    return open_;
  }
  void Close() {
    if (open_) dos_.Close(handle_);
    open_ = false;
  }
  uint16_t handle() const { return handle_; }

 private:
  pc::Dos& dos_;
  uint16_t handle_ = 0;
  bool open_ = false;
};

enum class NotOpened { kQuit, kRetype, kPick };

NotOpened AskAfterOpenFailure(console::Console& console, const std::string& name) {
  auto& screen = console.screen();
  screen.ClearScreen();
  console::Beep(console.machine(), 1);
  screen.FastCenter(name + " can not be opened ! ", 2, kPlainAttr);
  screen.FastCenter(" Press  <ESC>  to Quit  \"never mind\". ", 4, kChoiceAttr);
  screen.FastCenter(" Press <ENTER> to Try Again new name. ", 5, kChoiceAttr);
  screen.FastCenter(" Press any other key to gather and pick . . . ", 6, kPickChoiceAttr);
  const uint16_t key = console.machine().ReadKey();
  if (key == pc::keys::kEsc) return NotOpened::kQuit;
  if (key == pc::keys::kEnter) return NotOpened::kRetype;
  return NotOpened::kPick;
}

void AskForName(console::Console& console, const ToolCard& card, std::string& name) {
  auto& screen = console.screen();
  const int last = screen.Rows();
  screen.FullWindow();
  screen.ClearScreen();
  screen.FastCenter("ADDR:" + FourHexDigits(card.address) + "h  IRQ:" + std::to_string(card.irq),
                    last - 1, kPlainAttr);
  screen.FastCenter("Enter name of file to dump.  ie. C:\\MIDIFILE.HEX", 2, kPlainAttr);
  screen.FastCenter(" ESC=QUIT ", last, kQuitNoticeAttr);
  console::PromptLine(console, " File:", name, 1, 1, kMaxName, kNameField);
  screen.ClearScreen();
}

void DrawSendingScreen(toolkit::Screen& screen, const std::string& name, int16_t byte_delay,
                       int16_t f7_delay) {
  const int last = screen.Rows();
  screen.FullWindow();
  screen.ClearScreen();
  screen.FastCenter(" Press any key or mouse button to STOP sending. ", 1, kStopNoticeAttr);
  screen.FastCenter(" S e n d i n g   M I D I   d a t a  . . . ", 2, kSendingAttr);
  screen.FastWrite("BULKDUMP FILE =  " + name, 3, 5, kFileLineAttr);
  screen.Box({13, 4, 65, last - 4}, toolkit::frames::kDouble, kFrameAttr, kFrameHeader, kFrameAttr);
  screen.FastCenter(" Delay:  Between byte= " + std::to_string(byte_delay) +
                        "ms   F7= " + std::to_string(f7_delay) + "ms ",
                    kDelayLineRow, kDelayLineAttr);
  screen.SetWindow({16, 5, 63, last - 5});
  screen.ClearWindow();
  screen.GotoXY(1, 1);
}

void Pause(pc::Machine& machine, int16_t ms) {
  if (ms > 0) machine.DelayMs(static_cast<uint32_t>(ms));
}

enum class SendEnd { kDone, kStopped, kMalformed, kLinkLost };

SendEnd SendLoop(console::Console& console, midi::MidiDriver& driver, HexItemReader& reader,
                 int16_t byte_delay, int16_t f7_delay, uint32_t& total) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  for (;;) {
    if (reader.AtEnd()) return SendEnd::kDone;
    if (console::KeyOrButtonWaiting(console)) return SendEnd::kStopped;
    if (machine.midi_link.Now().lost) return SendEnd::kLinkLost;
    console::FlushKeyboard(console);
    const std::optional<HexItem> item = reader.Next();
    if (!item) return SendEnd::kDone;
    const std::optional<uint8_t> value = BulkDumpValue(*item);
    if (!value) {
      screen.Write(" not .HEX file !\a");
      machine.DelayMs(kBulkErrorPauseMs);
      return SendEnd::kMalformed;
    }
    screen.Write(std::string(item->text()) + " ");
    driver.SendMidiByte(*value);
    Pause(machine, byte_delay);
    if (item->IsF7()) {
      // The device gets its F7 pause after the F7 has left, not while the card still sends.
      if (f7_delay > 0) driver.WaitMidiSent();
      Pause(machine, f7_delay);
      screen.WriteLine();
    }
    ++total;
  }
}

}  // namespace

void BulkDump(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
              char& logged_drive, std::string& name, int16_t& f7_delay, int16_t& byte_delay,
              const FilePicker& quick_pick) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  screen.FullWindow();
  screen.ClearScreen();
  CardSession session(console, driver, card);
  if (!session.Open()) return;

  OpenFile file(machine.dos);
  AskForName(console, card, name);
  while (!file.Open(name)) {
    switch (AskAfterOpenFailure(console, name)) {
      case NotOpened::kQuit:
        // Leaving here, the card is given back at once rather than left open for the shell.
        session.Release();
        screen.ClearScreen();
        return;
      case NotOpened::kRetype:
        AskForName(console, card, name);
        break;
      case NotOpened::kPick:
        name = std::string(1, machine.dos.CurrentDrive()) + ":\\*.HEX";
        if (quick_pick) quick_pick(logged_drive, name);
        screen.FullWindow();
        screen.ClearScreen();
        break;
    }
  }

  DrawSendingScreen(screen, name, byte_delay, f7_delay);
  uint32_t total = 0;
  session.StartUart(midi::ByteHandler::kIgnore);
  SettlePause();

  const uint64_t left_out_at_start = machine.midi_link.Now().left_out;
  DosByteSource source(machine.dos, file.handle());
  // A .syx file's raw bytes are read as the items they stand for.
  SyxAsHexSource syx(source);
  const bool raw = FormatForName(name) == MidiFileFormat::kSyx;
  HexItemReader reader(raw ? static_cast<ByteSource&>(syx) : source);
  const SendEnd end = SendLoop(console, driver, reader, byte_delay, f7_delay, total);
  // A SysEx the file or the stop left open leaves now, and a message cut short is counted,
  // before the summary says what the link did not carry.
  machine.midi_link.Settle();
  if (end == SendEnd::kMalformed) {
    file.Close();
    session.Release();
    return;
  }

  screen.FullWindow();
  screen.FastCenter(std::string(42, ' '), 2, kEraseAttr);
  screen.FastCenter(std::string(48, ' '), 1, kEraseAttr);
  const int last = screen.Rows();
  if (end == SendEnd::kStopped) {
    screen.FastCenter(" MoxBulkDump stopped by user !    ", 1, kStoppedAttr);
    screen.Write("\a");
  } else if (end == SendEnd::kLinkLost) {
    screen.FastCenter(" MoxBulkDump stopped: MIDI link lost !    ", 1, kLinkLostAttr);
    screen.Write("\a");
  } else {
    screen.FastWrite(name + "   SENT...           ", 3, 2, kSentAttr);
  }
  screen.FastCenter(
      "Total bytes sent -> " + toolkit::FormatNumber(toolkit::kBigNumberPicture, total), last - 1,
      kTotalAttr);
  // Bytes the card sent that the link could not carry (they formed no MIDI message, or the
  // link was lost): counted in the total above, so said here.
  const uint64_t left_out = machine.midi_link.Now().left_out - left_out_at_start;
  if (left_out > 0) {
    screen.FastCenter(" " + std::to_string(left_out) + " of them not carried by the MIDI link ",
                      last - 2, kLinkLostAttr);
  }
  screen.FastCenter(" Press any key or mouse button ... ", last, kStopNoticeAttr);
  console::FlushKeyboard(console);
  console::WaitForKeyOrButton(console);
  console::FlushKeyboard(console);

  SettlePause();
  session.Release();
  file.Close();
  screen.ClearScreen();
}

void PickDelay(console::Console& console, int16_t& delay, const std::string& heading) {
  toolkit::PickList list(
      console.kit, kDelayWindow, console::StandardColors, 3, kMaxDelayMs + 1, [](int item) {
        std::string text = std::to_string(item - 1);
        return std::string(3 - std::min<std::size_t>(3, text.size()), ' ') + text;
      });
  if (list.status() != toolkit::component_status::kOk) {
    console.screen().WriteLine("Failed to Init,  Stat= " + std::to_string(list.status()));
    return;
  }
  list.SetHeader(heading);
  list.SetSecondHeader(" MS ");
  list.SetScrollBar(true);
  if (list.Run() == toolkit::LastCommand::kSelect) {
    const std::string text = list.CurrentText();
    int value = 0;
    if (std::sscanf(text.c_str(), "%d", &value) != 1 || value < 0 || value > kMaxDelayMs) {
      value = 0;
    }
    delay = static_cast<int16_t>(value);
  }
  list.Erase();
}

}  // namespace vz::tools
