// The file printout: pages of 66 lines with a three-line header and the page number.
#include <array>

#include "files/printing.h"

namespace vz::files {

namespace {

constexpr uint8_t kPrintingAttr = 0x2E;
constexpr int kFirstTextLine = 4;  // the line counter after a header
constexpr char kCtrlZ = 0x1A;

// Reads a text file the DOS way, through a buffer: a line ends at CR, an LF right after it
// belongs to the line end; a lone LF also ends a line, so files made on this host print line
// by line. A Ctrl-Z or the physical end ends the file.
class TextReader {
 public:
  TextReader(pc::Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}

  // Whether the file has no lines left.
  bool AtEnd() {
    if (!Fill()) return true;
    return buffer_[pos_] == kCtrlZ;
  }
  bool failed() const { return failed_; }

  // The next line without its end, cut to max characters (the rest of the line is skipped).
  void ReadLine(std::string& line, std::size_t max) {
    line.clear();
    while (Fill()) {
      const char c = buffer_[pos_];
      if (c == kCtrlZ) return;  // left unread: the file ends here
      ++pos_;
      if (c == '\n') return;
      if (c == '\r') {
        if (Fill() && buffer_[pos_] == '\n') ++pos_;
        return;
      }
      if (line.size() < max) line.push_back(c);
    }
  }

 private:
  // True when a character is waiting in the buffer.
  bool Fill() {
    if (pos_ < length_) return true;
    if (end_) return false;
    std::size_t done = 0;
    if (dos_.Read(handle_, buffer_.data(), buffer_.size(), done) != pc::DosError::kNone) {
      failed_ = true;
      done = 0;
    }
    pos_ = 0;
    length_ = done;
    if (done == 0) end_ = true;
    return done > 0;
  }

  pc::Dos& dos_;
  uint16_t handle_;
  std::array<char, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  bool end_ = false;
  bool failed_ = false;
};

// The empty line, "Page - N" and the line feeds that close a page.
bool PageFooter(PrinterOutput& out, int page) {
  return out.WriteLine() && out.WriteLine("Page - " + std::to_string(page)) &&
         SendLineFeeds(out, kFooterLineFeeds);
}

}  // namespace

PrintResult PrintTextFile(console::Console& console, PrinterOutput& out, const std::string& name,
                          const std::string& heading) {
  toolkit::Screen& screen = console.screen();
  pc::Machine& machine = console.machine();
  pc::Dos& dos = machine.dos;
  screen.FullWindow();
  screen.ClearScreen();
  if (!CheckPrinter(machine, pc::Lpt::kLpt1, console.alert_message)) {
    console::ShowAlertScreen(console);
    return PrintResult::kNotReady;
  }
  screen.FastCenter(" Printing " + name + "  ", screen.Rows() / 2, kPrintingAttr);

  uint16_t handle = 0;
  if (dos.Open(name, pc::OpenMode::kRead, handle) != pc::DosError::kNone) {
    return PrintResult::kNotOpened;
  }
  TextReader reader(dos, handle);
  // Every way out closes the file and hands the printout on; a printout that ended early
  // says so on the alert screen rather than leave the user thinking it is complete.
  const auto end = [&](PrintResult result) {
    dos.Close(handle);
    out.Flush();
    if (result == PrintResult::kPrinted) return result;
    if (result == PrintResult::kReadFailed) {
      console.alert_message = "Read error in " + name + ": printout ended";
    } else if (result == PrintResult::kWriteFailed &&
               CheckPrinter(machine, pc::Lpt::kLpt1, console.alert_message)) {
      console.alert_message = "Printer write failed: printout ended";
    }
    console::ShowAlertScreen(console);
    return result;
  };

  int page = 1;
  if (!PageHeader(out, name, heading, machine.calendar.Now())) {
    return end(PrintResult::kWriteFailed);
  }
  int line_count = kFirstTextLine;
  bool stopped = false;
  std::string line;
  while (!reader.AtEnd()) {
    if (!CheckPrinter(machine, pc::Lpt::kLpt1, console.alert_message)) {
      stopped = true;
      break;
    }
    reader.ReadLine(line, kMaxPrintLine);
    if (reader.failed()) break;
    if (!out.WriteLine(line)) return end(PrintResult::kWriteFailed);
    ++line_count;
    if (line_count > kPageBreakAfter) {
      const bool ok =
          PageFooter(out, page) && PageHeader(out, name, heading, machine.calendar.Now());
      if (!ok) return end(PrintResult::kWriteFailed);
      ++page;
      line_count = kFirstTextLine;
    }
  }
  // The last page: its footer stands one line higher than on full pages.
  const bool ok = SendLineFeeds(out, kPageBreakAfter - line_count) && PageFooter(out, page) &&
                  Send(out, PrinterSequence::kReset);
  if (!ok) return end(PrintResult::kWriteFailed);
  if (reader.failed()) return end(PrintResult::kReadFailed);
  return end(stopped ? PrintResult::kStopped : PrintResult::kPrinted);
}

}  // namespace vz::files
