// The Midi Reader command: card, output file, capture, and the offer to scan the file.
#include "midi_tools/midi_reader.h"

#include "midi_tools/card_session.h"
#include "midi_tools/midi_capture.h"
#include "pc/dos_text.h"

namespace vz::tools {

void MidiReader(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
                char& logged_drive, std::string& current_file,
                const std::function<void(const std::string&)>& scan_file) {
  CardSession session(console, driver, card);
  if (!session.Open()) return;

  pc::DosTextWriter writer(console.machine().dos, kCaptureFileBuffer);
  if (!ChooseCaptureFile(console, CaptureKind::kReader, card.address, card.irq, current_file,
                         writer)) {
    return;  // the session gives the card back at once rather than leave it for the shell
  }

  DrawCaptureScreen(console, CaptureKind::kReader, current_file);
  console::FlushKeyboard(console);
  session.StartUart(midi::ByteHandler::kBuffer);
  CaptureLoop(console, driver, CaptureDrive(current_file, logged_drive), writer);
  session.Release();
  CloseCaptureFile(writer);

  if (AskToScan(console, CaptureKind::kReader, current_file)) {
    scan_file(current_file);
  }
}

}  // namespace vz::tools
