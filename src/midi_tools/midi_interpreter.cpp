// The MIDI Interpreter: its screen, the decoder of the live input and the bounded byte wait.
#include "midi_tools/midi_interpreter.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "midi_tools/card_session.h"
#include "pc/machine.h"

namespace vz::tools {

namespace {

constexpr uint8_t kFrameAttr = 0x20;
constexpr uint8_t kHeaderAttr = 0x2E;
constexpr uint8_t kNoticeAttr = 0x2E;
constexpr uint8_t kOutputAttr = 0x0E;  // yellow on black
constexpr uint8_t kClosingAttr = 0x07;
constexpr std::string_view kFrameHeader = " VuzOror II  Integrated Midi Environment ";
constexpr std::string_view kStopNotice = "  Press any key or mouse click to stop MoxInterpret  ";
constexpr std::string_view kStoppedNotice =
    "  MoxInterpret stoped by user...    <Press key or click mouse>  ";

// While the ring is empty the decoder waits this long at most between looks; the machine ends
// the wait as soon as MIDI arrives or a key is pressed, and the ring holds far more than
// arrives meanwhile (a byte takes 320 us on the wire).
constexpr int kIdleMs = 10;
// The step of the data byte wait.
constexpr uint32_t kWaitStepUs = 10;

constexpr int kLabelWidth = 20;
constexpr int kDumpItemsPerLine = 16;

// Labels are padded so that what follows them lines up.
std::string Label(std::string_view name) {
  std::string label(name);
  label.resize(kLabelWidth, ' ');
  return label;
}

std::string Num(int value) {
  return std::to_string(value);
}

std::string HexItem(int16_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(byte) & 0xFF);
  return text;
}

}  // namespace

int16_t WaitMidiByte(pc::Machine& machine, midi::MidiDriver& driver) {
  const uint64_t deadline = machine.NowUs() + kDataByteWaitUs;
  for (;;) {
    const int16_t byte = driver.ReadMidiByte();
    if (byte >= 0) return byte;
    if (machine.NowUs() >= deadline) return -1;
    machine.WaitUs(kWaitStepUs);  // a safe point: the byte comes by interrupt
  }
}

bool MidiDecoder::Pass() {
  if (!pending_) {
    current_ = driver_.ReadMidiByte();
    if (current_ < 0) return false;
  }
  pending_ = false;

  uint16_t type;
  int16_t data1 = 0;
  if (current_ & 0x80) {
    if (current_ < 0xF0) {
      channel_ = (current_ & 0x0F) + 1;
      running_type_ = (current_ >> 4) & 0x07;
      type = running_type_;
      data1 = Wait();
    } else {
      type = 7;
    }
  } else {
    data1 = current_;
    type = running_type_;
  }

  if (type == 7) {
    SystemMessage();
    return true;
  }
  int16_t data2 = 0;
  if (type != 4 && type != 5) data2 = Wait();
  const std::string ch = "Channel=" + Num(channel_);
  std::string line;
  switch (type) {
    case 0:
      line = Label("Note Off") + ch + " key=" + Num(data1) + " velocity=" + Num(data2);
      break;
    case 1:
      line = Label("Note On") + ch + " key=" + Num(data1) + " velocity=" + Num(data2);
      break;
    case 2:
      line = Label("Key AfterTouch") + ch + " key=" + Num(data1) + " pressure=" + Num(data2);
      break;
    case 3:
      line = Label("Control Change") + ch + " controller=" + Num(data1) + " value=" + Num(data2);
      break;
    case 4:
      line = Label("Program Change") + ch + " program=" + Num(data1);
      break;
    case 5:
      line = Label("Channel AfterTouch") + ch + " pressure=" + Num(data1);
      break;
    default:
      line = Label("Pitch Bend") + ch + " Bend=" + Num(data2 * 128 + data1);
      break;
  }
  screen_.WriteLine(line);
  return true;
}

void MidiDecoder::SystemMessage() {
  switch (current_ & 0x0F) {
    case 0x0:
      screen_.Write(Label("System Exclusive"));
      SystemExclusiveDump();
      break;
    case 0x1:
      screen_.WriteLine(Label("MIDI Time Code") + "Code=" + Num(Wait()));
      break;
    case 0x2: {
      const int16_t low = Wait();
      const int16_t high = Wait();
      screen_.WriteLine(Label("Song Position") + "Beats=" + Num(high * 128 + low));
      break;
    }
    case 0x3:
      screen_.WriteLine(Label("Song Select") + "Song=" + Num(Wait()));
      break;
    case 0x6:
      screen_.WriteLine("Tune Request");
      break;
    case 0xA:
      screen_.WriteLine("Start");
      break;
    case 0xB:
      screen_.WriteLine("Continue");
      break;
    case 0xC:
      screen_.WriteLine("Stop");
      break;
    case 0xF:
      screen_.WriteLine("System Reset");
      break;
    case 0x8:
    case 0x9:
    case 0xD:
    case 0xE:
      break;  // clock, tick, active sensing and the like are left out
    default:  // F4, F5, F7
      screen_.WriteLine(Label("Undefined") + "Status=" + Num(current_));
      break;
  }
}

void MidiDecoder::SystemExclusiveDump() {
  int counter = kDumpItemsPerLine;
  for (;;) {
    current_ = Wait();
    if (current_ < 0) {
      // The dump stopped coming: its line ends and the decoder waits for what comes next.
      screen_.WriteLine();
      return;
    }
    screen_.Write(HexItem(current_));
    if (--counter == 0) {
      screen_.WriteLine();
      screen_.Write(std::string(kLabelWidth, ' '));  // the next row lines up under the first
      counter = kDumpItemsPerLine;
    }
    if (current_ & 0x80) break;
  }
  screen_.WriteLine();
  // A status byte other than F7 that ended the dump is a message of its own.
  if (current_ != 0xF7) pending_ = true;
}

void MidiInterpreter(console::Console& console, midi::MidiDriver& driver, const ToolCard& card) {
  CardSession session(console, driver, card);
  if (!session.Open()) return;
  auto& screen = console.screen();
  auto& machine = console.machine();
  const int rows = screen.Rows();

  screen.Box({1, 1, 80, rows}, toolkit::frames::kDouble, kFrameAttr, kFrameHeader, kHeaderAttr);
  screen.FastCenter(kStopNotice, rows, kNoticeAttr);
  screen.SetWindow({2, 2, 79, rows - 1});
  screen.SetTextAttr(kOutputAttr);
  screen.ClearWindow();

  session.StartUart(midi::ByteHandler::kBuffer);
  MidiDecoder decoder(machine, driver, screen);
  while (!console::KeyOrButtonWaiting(console)) {
    // Nothing came: wait a little for a key or the terminal rather than spin; the card's FIFO
    // and the link hold what arrives meanwhile.
    if (!decoder.Pass()) machine.WaitForInput(kIdleMs);
  }

  screen.SetTextAttr(kClosingAttr);
  screen.FullWindow();
  screen.ClearScreen();
  screen.FastCenter(kStoppedNotice, rows, kNoticeAttr);
  console::FlushKeyboard(console);  // the key that stopped the decoder
  console::WaitForKeyOrButton(console);
  console::FlushKeyboard(console);
  session.Release();
}

}  // namespace vz::tools
