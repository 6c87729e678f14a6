// The capture of the MIDI input into a HEX text file, in the stages the Midi Reader and the
// SysEx catch share: the output file's choice, the capture screen, the loop and the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "pc/dos_text.h"

namespace vz::tools {

// The Midi Reader started from the menu, or the catch of a device's answer to a SysEx message.
enum class CaptureKind { kReader, kCatch };

// The texts that differ a little between the two kinds.
struct CaptureTexts {
  std::string_view exists_question;
  std::string_view path_error;
  std::string_view creation_error;
  std::string_view stop_line;  // row 2 of the capture screen
};
const CaptureTexts& TextsFor(CaptureKind kind);

// The output file, written through a buffer of this size.
constexpr std::size_t kCaptureFileBuffer = 10'240;

// Settles the output file called name: an existing one is overwritten, appended to or
// replaced by a new name typed by the user (name changes with it); a bad path or a failed
// creation lets the user type another name. The card's address and IRQ stand on the row
// above the last. True when writer is open for appending to the file; false when the user
// left with Esc or the file could not be opened again (the message then has had its key).
bool ChooseCaptureFile(console::Console& console, CaptureKind kind, uint16_t address, int irq,
                       std::string& name, pc::DosTextWriter& writer);

// Clears the screen and draws the capture screen for the file called name, with the echo
// window current and a total of 0 on the status line.
void DrawCaptureScreen(console::Console& console, CaptureKind kind, const std::string& name);

struct CaptureResult {
  uint32_t total = 0;      // bytes written
  bool disk_full = false;  // the capture stopped because file_drive ran out of space
  bool link_lost = false;  // the capture stopped because the MIDI link was lost
  // Bytes that arrived but were lost before the capture could take them (they came faster
  // than the card takes them and overflowed the link's input or the driver's ring).
  uint64_t lost = 0;
};

// The drive a capture file called name is written to: its own drive letter, else the logged one.
char CaptureDrive(const std::string& name, char logged_drive);

// Records every byte the driver's ring gives (0xFF dropped) as HEX text into writer and the
// echo window until a key or mouse button waits (it is left unread), or until the drive
// file_drive has less than kMinFreeBytes free before a byte is written, or a write fails (then
// the file is closed with every whole item written so far), or the MIDI link is lost. Each
// item is in the file before the total on the screen counts it. Bytes lost on the way in are
// counted on the status line as they happen and, when there are any, shown again at the end
// until a key. The driver must be buffering the input already.
constexpr uint64_t kMinFreeBytes = 128;
CaptureResult CaptureLoop(console::Console& console, midi::MidiDriver& driver, char file_drive,
                          pc::DosTextWriter& writer);

// The card's part of every end: input ignored, the card reset, the ring emptied, closed.
void ReleaseMidiCard(midi::MidiDriver& driver);

// Closes the capture file, writing out its buffer; throws HexFileError when that fails. A file
// the capture closed already is left alone.
void CloseCaptureFile(pc::DosTextWriter& writer);

// On a cleared full screen, asks whether to scan the file called name, after the key that
// stopped the capture has been flushed. The Reader takes any key (only Y or y is yes), the
// catch waits for Y or N. True for yes.
bool AskToScan(console::Console& console, CaptureKind kind, const std::string& name);

}  // namespace vz::tools

namespace vz::tools {

class CardSession;

// The capture stage of "SysEx & Catch", on an open card session: the screen cleared with the
// card's address above the last row, the output file chosen (Esc or a file that does not open
// returns), the capture screen drawn with the echo window current; then send lists and sends
// the message (it buffers the input before the first byte goes out, so an answer that starts
// while the message still leaves is kept); then the capture loop until a key, a click or a
// full disk, the file closed, the card given back, and the offer (Y or N) to scan the file.
// send returns the number of bytes the card did not take; they are reported on the screen.
// scan_file, handed down by the shell, opens the viewer on the file.
void CatchAnswer(console::Console& console, CardSession& session, char& logged_drive,
                 std::string& current_file, const std::function<int()>& send,
                 const std::function<void(const std::string&)>& scan_file);

}  // namespace vz::tools
