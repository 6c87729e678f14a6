#include "files/printer_output.h"

namespace vz::files {

namespace {
using namespace pc::lpt_status;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxMessage = 255;  // what the alert message holds
}  // namespace

bool PrinterOutput::Write(std::string_view bytes) {
  return machine_.lpt.Write(bytes);
}

bool PrinterOutput::WriteLine(std::string_view text) {
  return Write(text) && Write(kLineEnd);
}

void PrinterOutput::Flush() {
  machine_.lpt.Flush();
}

std::string_view SequenceBytes(PrinterSequence sequence) {
  using namespace std::string_view_literals;
  switch (sequence) {
    case PrinterSequence::kReset:
      return "\x1B\x40"sv;
    case PrinterSequence::kPica:
      return "\x1B\x50"sv;
    case PrinterSequence::kElite:
      return "\x1B\x4D"sv;
    case PrinterSequence::kCondensed:
      return "\x1B\x0F"sv;
    case PrinterSequence::kDoubleWidth:
      return "\x1B\x57\x01"sv;
    case PrinterSequence::kUnderlineOn:
      return "\x1B\x2D\x01"sv;
    case PrinterSequence::kUnderlineOff:
      return "\x1B\x2D\x00"sv;
    case PrinterSequence::kItalic:
      return "\x1B\x34"sv;
    case PrinterSequence::kDoubleStrike:
      return "\x1B\x47"sv;
    case PrinterSequence::kLineFeed:
      return "\x0A"sv;
    case PrinterSequence::kFormFeed:
      return "\x0C"sv;
    case PrinterSequence::kBell:
      return "\x07"sv;
  }
  return {};
}

bool Send(PrinterOutput& out, PrinterSequence sequence) {
  return out.Write(SequenceBytes(sequence));
}

bool SendLineFeeds(PrinterOutput& out, int n) {
  return n <= 0 || out.Write(std::string(static_cast<size_t>(n), '\x0A'));
}

bool SendBells(PrinterOutput& out, int n) {
  return n <= 0 || out.Write(std::string(static_cast<size_t>(n), '\x07'));
}

bool SendFormFeed(PrinterOutput& out) {
  return Send(out, PrinterSequence::kFormFeed);
}

std::string PrinterStatusText(uint8_t status) {
  std::string text;
  if (status & kOutOfPaper) text = kPaperOutText;
  if (status & kIoError) text = kIoErrorText;
  if ((status & kIoError) && (status & kSelected)) text = kOffLineText;
  return text;
}

bool CheckPrinter(pc::Machine& machine, int port, std::string& message) {
  message = PrinterStatusText(machine.lpt.Status(port));
  if (message.empty()) return true;
  if (const std::string reason = machine.lpt.Reason(); !reason.empty()) {
    message += "  (" + reason + ")";
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
  }
  return false;
}

void InitPrinterPort(pc::Machine& machine) {
  machine.lpt.Initialise(pc::Lpt::kLpt1);
}

}  // namespace vz::files
