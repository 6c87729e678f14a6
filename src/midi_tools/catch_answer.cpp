// The catch of a device's answer to the ten-byte SysEx message: the Midi Reader's stages
// around the sending.
#include "midi_tools/card_session.h"
#include "midi_tools/midi_capture.h"
#include "pc/machine.h"
#include "pc/dos_text.h"
#include "toolkit/screen.h"

namespace vz::tools {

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
  CloseCaptureFile(writer);
  session.Release();
  screen.FullWindow();
  screen.ClearScreen();
  if (lost > 0) {
    // The card did not take every byte in time: say so rather than pretend it went out.
    screen.FastCenter(" " + std::to_string(lost) + " of 10 bytes not sent: the MIDI card was busy ",
                      2, 0x4F);
    console::Beep(console.machine(), 1);
    console.machine().DelayMs(1'000);
  }
  if (AskToScan(console, CaptureKind::kCatch, current_file) && scan_file) {
    scan_file(current_file);
  }
}

}  // namespace vz::tools
