// The heading prompt and the menu's one-byte printer commands.
#include "files/printing.h"

namespace vz::files {

namespace {
constexpr uint8_t kHeadingAttr = 0x2E;
constexpr uint8_t kAccessAttr = 0xCE;
constexpr int kHeadingTitleRow = 10;
constexpr int kAccessRow = 10;
constexpr uint8_t kHeadingMaxLength = 80;
constexpr uint8_t kHeadingWidth = 40;
}  // namespace

void AskHeading(console::Console& console, std::string& heading) {
  toolkit::Screen& screen = console.screen();
  screen.FullWindow();
  screen.ClearScreen();
  screen.FastCenter(" Enter heading for print File ", kHeadingTitleRow, kHeadingAttr);
  console::PromptLine(console, " Header: ", heading, static_cast<uint8_t>(screen.Rows() / 2), 1,
                      kHeadingMaxLength, kHeadingWidth);
}

void RunPrinterCommand(console::Console& console, PrinterOutput& out, PrinterCommand command) {
  toolkit::Screen& screen = console.screen();
  screen.FastCenter(" Printer Being Accessed, wait ... ", kAccessRow, kAccessAttr);
  if (CheckPrinter(console.machine(), pc::Lpt::kLpt1, console.alert_message)) {
    switch (command) {
      case PrinterCommand::kReset:
        InitPrinterPort(console.machine());
        break;
      case PrinterCommand::kLineFeed:
        Send(out, PrinterSequence::kLineFeed);
        break;
      case PrinterCommand::kFormFeed:
        Send(out, PrinterSequence::kFormFeed);
        break;
    }
    Send(out, PrinterSequence::kBell);
    // One command is one printout for a printer that collects them.
    out.Flush();
  } else {
    console::ShowAlertScreen(console);
  }
  screen.FullWindow();
  screen.ClearScreen();
}

}  // namespace vz::files
