// The Midi Reader command: card, output file, capture, and the offer to scan the file.
#include "midi_tools/midi_reader.h"

#include "midi_tools/midi_capture.h"
#include "pc/dos_text.h"
#include "scan/midi_scan.h"

namespace vz::tools {

void MidiReader(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
                char& logged_drive, std::string& current_file) {
  if (!OpenToolCard(console, driver, card)) return;

  pc::DosTextWriter writer(console.machine().dos, kCaptureFileBuffer);
  if (!ChooseCaptureFile(console, CaptureKind::kReader, card.address, card.irq, current_file,
                         writer)) {
    // Leaving here, the card is given back at once rather than left open for the shell.
    ReleaseMidiCard(driver);
    return;
  }

  DrawCaptureScreen(console, CaptureKind::kReader, current_file);
  console::FlushKeyboard(console);
  driver.BufferIncoming();
  driver.SendMidiCommand(0x3F);  // UART mode
  CaptureLoop(console, driver, CaptureDrive(current_file, logged_drive), writer);
  ReleaseMidiCard(driver);
  CloseCaptureFile(writer);

  if (AskToScan(console, CaptureKind::kReader, current_file)) {
    scan::MidiScan(console, current_file);
  }
}

}  // namespace vz::tools
