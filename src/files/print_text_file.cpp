// The file printout: pages of 66 lines with a three-line header and the page number.
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/printing.h"
#include "pc/dos.h"

namespace vz::files {

namespace {

constexpr uint8_t kPrintingAttr = 0x2E;
constexpr int kFirstTextLine = 4;  // the line counter after a header
constexpr std::size_t kReadBuffer = 4096;

// The file's lines as DOS reads them (a line ends at CR, an LF right after it belongs to the
// line end, a Ctrl-Z or the physical end ends the file). A lone LF inside a DOS line also
// ends a printed line: files made on this host then print line by line instead of running
// together, and an LF right before a CR is that line's end, not an empty line of its own.
// The file streams through one buffer and each line keeps only what is printed of it, so a
// file of any size, or a line of any length, prints in the same small memory.
class PrintLines {
 public:
  explicit PrintLines(pc::Dos& dos) : dos_(dos), buffer_(kReadBuffer) {}
  ~PrintLines() { Close(); }
  PrintLines(const PrintLines&) = delete;
  PrintLines& operator=(const PrintLines&) = delete;

  pc::DosError Open(std::string_view name) {
    const pc::DosError error = dos_.Open(name, pc::OpenMode::kRead, handle_);
    open_ = error == pc::DosError::kNone;
    return error;
  }
  void Close() {
    if (open_) dos_.Close(handle_);
    open_ = false;
  }
  bool failed() const { return failed_; }

  // Whether the file has no lines left.
  bool AtEnd() {
    const int c = Peek();
    return c < 0 || c == kCtrlZ;
  }

  // The next line, cut to max characters; false when there is none (or reading failed).
  bool ReadLine(std::string& line, std::size_t max) {
    line.clear();
    if (AtEnd()) return false;
    for (;;) {
      const int c = Peek();
      if (c < 0 || c == kCtrlZ) return true;  // the file ends the line
      ++pos_;
      if (c == '\r') {
        if (Peek() == '\n') ++pos_;
        return true;
      }
      if (c == '\n') {
        if (Peek() == '\r') {
          ++pos_;
          if (Peek() == '\n') ++pos_;
        }
        return true;
      }
      if (line.size() < max) line += static_cast<char>(c);
    }
  }

 private:
  static constexpr int kCtrlZ = 0x1A;

  // The next byte without taking it; -1 at the physical end or after a read error.
  int Peek() {
    if (pos_ == len_) {
      if (!open_ || failed_ || at_end_) return -1;
      std::size_t done = 0;
      if (dos_.Read(handle_, buffer_.data(), buffer_.size(), done) != pc::DosError::kNone) {
        failed_ = true;
        return -1;
      }
      pos_ = 0;
      len_ = done;
      if (done == 0) {
        at_end_ = true;
        return -1;
      }
    }
    return buffer_[pos_];
  }

  pc::Dos& dos_;
  std::vector<uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  uint16_t handle_ = 0;
  bool open_ = false;
  bool failed_ = false;
  bool at_end_ = false;
};

// Whether the file is the host file the printer writes into: its printout would be read back
// and printed again without end, until the disk is full.
bool IsPrinterOutput(pc::Machine& machine, std::string_view name) {
  const std::string target = machine.lpt.HostFile();
  if (target.empty()) return false;
  std::filesystem::path host;
  if (machine.dos.HostPath(name, host) != pc::DosError::kNone) return false;
  std::error_code error;
  return std::filesystem::equivalent(host, target, error);
}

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
  screen.FullWindow();
  screen.ClearScreen();
  if (!CheckPrinter(machine, pc::Lpt::kLpt1, console.alert_message)) {
    console::ShowAlertScreen(console);
    return PrintResult::kNotReady;
  }
  if (IsPrinterOutput(machine, name)) {
    console.alert_message = name + " is the printer's output file: not printed";
    console::ShowAlertScreen(console);
    return PrintResult::kPrinterOutput;
  }
  screen.FastCenter(" Printing " + name + "  ", screen.Rows() / 2, kPrintingAttr);

  PrintLines reader(machine.dos);
  if (reader.Open(name) != pc::DosError::kNone) return PrintResult::kNotOpened;
  // Every way out closes the file and hands the printout on; a printout that ended early
  // says so on the alert screen rather than leave the user thinking it is complete.
  const auto end = [&](PrintResult result) {
    reader.Close();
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
    if (!reader.ReadLine(line, kMaxPrintLine)) break;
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
