// The SysEx command: editor, listing, sending and the optional catch of the answer.
#include "midi_tools/sysex_command.h"

#include <cstdio>

#include "midi_tools/card_session.h"
#include "midi_tools/midi_capture.h"
#include "pc/machine.h"
#include "toolkit/screen.h"

namespace vz::tools {

namespace {

constexpr uint8_t kListAttr = 12;   // light red
constexpr uint8_t kAfterAttr = 7;   // light grey
constexpr uint8_t kStatusAttr = 15;
constexpr uint32_t kAfterByteMs = 50;
constexpr uint32_t kAfterListMs = 2'000;
constexpr uint32_t kAfterBeepsMs = 100;
constexpr int16_t kEndBeeps = 10;

// What follows a byte's digits in the listing.
std::string_view ListLabel(size_t index) {
  switch (index) {
    case 0:
      return " \x1B  System Exclusive ";
    case 1:
      return " \x1B  Manufacturer ";
    case 2:
      return " \x1B  Product ID ";
    case 9:
      return " \x1B  End of System Exclusive";
    default:
      return "";
  }
}

}  // namespace

void ListTenBytes(console::Console& console, const TenBytes& message) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  screen.SetTextAttr(kListAttr);
  screen.WriteLine("Sending message...");
  for (size_t i = 0; i < message.size(); ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", message[i]);
    screen.WriteLine(std::string(digits) + std::string(ListLabel(i)));
    if (i + 1 < message.size()) {
      console::Beep(machine, 1);
      machine.DelayMs(kAfterByteMs);
    }
  }
  screen.SetTextAttr(kAfterAttr);
  machine.DelayMs(kAfterListMs);
  console::Beep(machine, kEndBeeps);
  machine.DelayMs(kAfterBeepsMs);
  screen.ClearWindow();
}

int SendTenBytes(midi::MidiDriver& driver, const TenBytes& message) {
  return SendMessage(driver, message);
}

int SendMessage(midi::MidiDriver& driver, std::span<const uint8_t> message) {
  // The input is buffered before the first byte goes out, so an answer that starts while the
  // message is still leaving is kept.
  driver.BufferIncoming();
  driver.SendMidiCommand(midi::MidiDriver::kUartMode);
  int lost = 0;
  for (const uint8_t byte : message) {
    if (driver.SendMidiByte(byte) == 0) ++lost;
  }
  return lost;
}

void SysExCommand(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
                  bool catch_reply, char& logged_drive, std::string& current_file,
                  const std::function<void(const std::string&)>& scan_file) {
  CardSession session(console, driver, card);
  if (!session.Open()) return;
  auto& screen = console.screen();

  screen.ClearScreen();
  TenBytes message{};
  if (EditTenBytes(console, message) == EditEnd::kQuit) return;  // the session closes the card

  screen.ClearScreen();
  screen.FastCenter("ADDR:" + FourHexDigits(card.address) + "h  IRQ:" + std::to_string(card.irq),
                    screen.Rows() - 1, kStatusAttr);
  const auto list_and_send = [&] {
    screen.ClearWindow();
    console::FlushKeyboard(console);
    ListTenBytes(console, message);
    return SendTenBytes(driver, message);
  };
  if (catch_reply) {
    CatchAnswer(console, session, logged_drive, current_file, list_and_send, scan_file);
    return;
  }
  const int lost = list_and_send();
  session.Release();
  screen.FullWindow();
  screen.ClearScreen();
  if (lost > 0) {
    // The card did not take every byte in time: say so rather than pretend it went out.
    screen.FastCenter(" " + std::to_string(lost) + " of 10 bytes not sent: the MIDI card was busy ",
                      2, 0x4F);
    console::Beep(console.machine(), 1);
    console.machine().DelayMs(1'000);
    screen.ClearScreen();
  }
}

}  // namespace vz::tools
