// The printer unit: the output stream on LPT1 (PrinterOutput), the printer check and port
// initialisation of the BIOS, and the Epson control sequences the print commands send.
#pragma once

#include <string>
#include <string_view>

#include "pc/machine.h"

namespace vz::files {

// The text output stream on the DOS device "LPT1". The program opens it at start-up and keeps
// it for the whole run. Every write reports whether the printer took it all.
class PrinterOutput {
 public:
  explicit PrinterOutput(pc::Machine& machine) : machine_(machine) {}

  pc::Machine& machine() { return machine_; }

  // Bytes as they stand.
  bool Write(std::string_view bytes);
  // The text and the line end CR LF.
  bool WriteLine(std::string_view text = {});
  // The printout is complete: a printer that collects printouts (a print queue) takes it now.
  void Flush();

 private:
  pc::Machine& machine_;
};

// The Epson sequences.
enum class PrinterSequence {
  kReset,         // 1B 40   initialise printer
  kPica,          // 1B 50   10 cpi
  kElite,         // 1B 4D   12 cpi
  kCondensed,     // 1B 0F
  kDoubleWidth,   // 1B 57 01
  kUnderlineOn,   // 1B 2D 01
  kUnderlineOff,  // 1B 2D 00
  kItalic,        // 1B 34
  kDoubleStrike,  // 1B 47   used for bold
  kLineFeed,      // 0A
  kFormFeed,      // 0C
  kBell,          // 07
};

std::string_view SequenceBytes(PrinterSequence sequence);

bool Send(PrinterOutput& out, PrinterSequence sequence);
// n line feeds or n bells; n of 0 or less sends nothing (and succeeds).
bool SendLineFeeds(PrinterOutput& out, int n);
bool SendBells(PrinterOutput& out, int n);
bool SendFormFeed(PrinterOutput& out);

// The status texts of the printer check.
inline constexpr std::string_view kPaperOutText = "Disconnected or Out of Paper!";
inline constexpr std::string_view kIoErrorText = "I/O Error!";
inline constexpr std::string_view kOffLineText = "Printer off line!";

// The status text for a BIOS status byte, by the check's rules in this order, a later rule
// overwriting an earlier one: paper out (20h), I/O error (08h), off line (08h and 10h).
// Empty when the printer is ready.
std::string PrinterStatusText(uint8_t status);

// Reads the status of the port (0 = LPT1) through the BIOS and leaves its text in message
// (emptied first); true when the printer is ready. When the machine knows more about why
// the printer is not ready (no printer chosen, the device missing), that follows the text
// in brackets.
bool CheckPrinter(pc::Machine& machine, int port, std::string& message);

// BIOS printer service 01h for LPT1.
void InitPrinterPort(pc::Machine& machine);

}  // namespace vz::files
