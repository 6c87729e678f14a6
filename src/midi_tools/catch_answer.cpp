// The catch of a device's answer to the ten-byte SysEx message: the Midi Reader's stages
// around the sending.
#include "midi_tools/card_session.h"
#include "midi_tools/midi_capture.h"
#include "pc/machine.h"
#include "pc/dos_text.h"
#include "toolkit/screen.h"

namespace vz::tools {

namespace {
constexpr uint8_t kWarningAttr = 0x4F;
constexpr uint32_t kWarningPauseMs = 1'000;
}  // namespace

void CatchAnswer(console::Console& console, CardSession& session, char& logged_drive,
                 std::string& current_file, const std::function<int()>& send,
                 const std::function<void(const std::string&)>& scan_file) {
  auto& screen = console.screen();
  const ToolCard& card = session.card();
  screen.ClearScreen();
  pc::DosTextWriter writer(console.machine().dos, kCaptureFileBuffer);
  if (!ChooseCaptureFile(console, CaptureKind::kCatch, card.address, card.irq, current_file,
                         writer)) {
    return;  // the session gives the card back
  }
  DrawCaptureScreen(console, CaptureKind::kCatch, current_file);
  const int lost = send();
  CaptureLoop(console, session.driver(), logged_drive, writer);
  // What the ring had no room for is counted by the driver until the ring is emptied.
  const uint32_t dropped = session.driver().DroppedBytes();
  CloseCaptureFile(writer);
  session.Release();
  screen.FullWindow();
  screen.ClearScreen();
  // Nothing lost in silence: bytes the card did not take, and input that came faster than
  // it could be written, are said before the question.
  if (lost > 0 || dropped > 0) {
    if (lost > 0) {
      screen.FastCenter(
          " " + std::to_string(lost) + " of the bytes not sent: the MIDI card was busy ", 2,
          kWarningAttr);
    }
    if (dropped > 0) {
      screen.FastCenter(" " + std::to_string(dropped) +
                            " incoming bytes lost: the input came faster than it was written ",
                        3, kWarningAttr);
    }
    console::Beep(console.machine(), 1);
    console.machine().DelayMs(kWarningPauseMs);
  }
  if (AskToScan(console, CaptureKind::kCatch, current_file) && scan_file) {
    scan_file(current_file);
  }
}

}  // namespace vz::tools
