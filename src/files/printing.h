// The print commands: the heading prompt, the font choice, the file printout with its page
// header, and the menu's one-byte printer commands (reset, line feed, form feed).
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "files/printer_output.h"
#include "pc/calendar.h"

namespace vz::files {

// The banner at the end of the third header line.
inline constexpr std::string_view kPrintBanner = "VuzOror II  Integrated Midi Environment";

// Full pages hold 3 header lines, 56 text lines, an empty line, the page number line and
// 5 line feeds: 66 lines.
inline constexpr int kPageBreakAfter = 59;  // the line counter past which a page ends
inline constexpr int kFooterLineFeeds = 5;
inline constexpr std::size_t kMaxPrintLine = 255;

// The third header line without its line end: the date as "MM/dd/yyyy ", the time as
// "hh:mmt", two blanks and the banner (" 8/20/1991 01:05p  VuzOror II ...").
std::string HeaderDateLine(const pc::CalendarMoment& now);

// The page header: "FILE: " with the name and extension of file_name, the heading, and
// between underline on and off the date line. False when a write failed.
bool PageHeader(PrinterOutput& out, std::string_view file_name, std::string_view heading,
                const pc::CalendarMoment& now);

// How a printout ended. The menu does not look at it; it tells tests and callers what
// happened.
enum class PrintResult {
  kPrinted,        // every line, the last page finished
  kStopped,        // the printer reported a problem: the last page was finished after it
  kNotReady,       // the alert was shown; nothing was sent
  kNotOpened,      // the file could not be opened: nothing printed, nothing said
  kWriteFailed,    // the printer failed to take a write: ended without the footer
  kReadFailed,     // reading the file failed: the last page was finished, the user told
  kPrinterOutput,  // the file is where the printer writes: nothing sent, the user told
};

// Prints a text file: the screen cleared, the printer checked (the alert when it is not
// ready), " Printing NAME  " centred on the middle row, then the pages of 66 lines each with
// the header and "Page - N", and the reset sequence at the end.
// The file is read through the machine's DOS.
PrintResult PrintTextFile(console::Console& console, PrinterOutput& out, const std::string& name,
                          const std::string& heading);

// Asks for the print heading on the cleared screen (" Header: " on the middle row, at most
// 80 characters in a field of 40). Esc keeps the heading as it was.
void AskHeading(console::Console& console, std::string& heading);

// The menu's one-byte printer commands.
enum class PrinterCommand {
  kReset,     // the port initialised, then a bell
  kLineFeed,  // a line feed, then a bell
  kFormFeed,  // a form feed, then a bell
};

// Shows " Printer Being Accessed, wait ... ", checks the printer (the alert when it is not
// ready), sends the command when it is, and clears the screen.
void RunPrinterCommand(console::Console& console, PrinterOutput& out, PrinterCommand command);

}  // namespace vz::files
