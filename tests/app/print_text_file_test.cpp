#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "files/printing.h"
#include "pc/keys.h"
#include "support/headless.h"
#include "support/recording_printer.h"

namespace vz::files {
namespace {

using namespace std::string_literals;

constexpr pc::CalendarMoment kNow{1991, 8, 20, 13, 5, 0};

std::string Header(const std::string& name, const std::string& heading) {
  return "FILE: " + name + "\r\n" + heading + "\r\n\x1B\x2D\x01 8/20/1991 01:05p  " +
         std::string(kPrintBanner) + "\r\n" + "\x1B\x2D\x00"s;
}
std::string Footer(int page) {
  return "\r\nPage - " + std::to_string(page) + "\r\n\n\n\n\n\n";
}
std::string LineFeeds(int n) {
  return std::string(static_cast<size_t>(n), '\n');
}
std::string TextLines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}
const std::string kReset = "\x1B\x40";

// The alert screen as it was presented while it waited for a key.
std::string PresentedRow(const test::Headless& h, int row1) {
  std::string text;
  for (int col = 0; col < 80; ++col) {
    const uint8_t ch = h.display.last[static_cast<size_t>((row1 - 1) * 80 + col)].ch;
    text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return text;
}

struct PrintFile : ::testing::Test {
  PrintFile() {
    h.machine.lpt.Connect(&printer);
    h.machine.calendar.Fix(kNow);
  }
  PrintResult Print(const std::string& name, const std::string& heading = "HEADING") {
    return PrintTextFile(console, out, name, heading);
  }
  test::Headless h;
  test::RecordingPrinter printer;
  console::Console console{h.machine};
  PrinterOutput out{h.machine};
  pc::Dos& dos = h.machine.dos;
};

TEST_F(PrintFile, PageLayout) {
  const std::string h1 = Header("LIST.TXT", "HEADING");
  struct Case {
    int lines;
    std::string bytes;
    int line_feeds;  // every line of paper the printout moves
  } cases[] = {
      {0, h1 + LineFeeds(55) + Footer(1) + kReset, 65},
      {1, h1 + TextLines(1, 1) + LineFeeds(54) + Footer(1) + kReset, 65},
      {55, h1 + TextLines(1, 55) + Footer(1) + kReset, 65},
      {56, h1 + TextLines(1, 56) + Footer(1) + h1 + LineFeeds(55) + Footer(2) + kReset, 66 + 65},
      {57,
       h1 + TextLines(1, 56) + Footer(1) + h1 + TextLines(57, 1) + LineFeeds(54) + Footer(2) +
           kReset,
       66 + 65},
      {112,
       h1 + TextLines(1, 56) + Footer(1) + h1 + TextLines(57, 56) + Footer(2) + h1 + LineFeeds(55) +
           Footer(3) + kReset,
       66 + 66 + 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    h.drive_c.Write("LIST.TXT", TextLines(1, c.lines));
    printer.bytes.clear();
    EXPECT_EQ(Print("C:\\LIST.TXT"), PrintResult::kPrinted);
    EXPECT_EQ(printer.bytes, c.bytes);
    EXPECT_EQ(std::count(printer.bytes.begin(), printer.bytes.end(), '\n'), c.line_feeds);
    EXPECT_EQ(printer.bytes.find('\x0C'), std::string::npos) << "no form feeds";
  }
  EXPECT_EQ(printer.flushed, 6) << "each printout is handed on once";
}

TEST_F(PrintFile, LinesAsDosReadsThem) {
  struct Case {
    std::string file;
    std::string printed;  // the text lines as they reach the printer
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},              // an unended last line
      {"a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},  // an empty line prints empty
      {"a\nb\n", "a\r\nb\r\n"},              // host line ends
      {"a\rb\r", "a\r\nb\r\n"},
      {"a\r\nb\x1A"
       "c\r\nd\r\n",
       "a\r\nb\r\n"},  // Ctrl-Z ends the file
      {"\x1A"
       "a\r\n",
       ""},
      {"tab\there\x0C\r\n", "tab\there\x0C\r\n"},
      {std::string(300, 'x') + "\r\nnext\r\n", std::string(255, 'x') + "\r\nnext\r\n"},
      {"a\n\r\nb\r\n", "a\r\nb\r\n"},  // an LF right before the line end is that end
      {"a\n\nb", "a\r\n\r\nb\r\n"},
      {"\n", "\r\n"},
      {"a\r\r", "a\r\n\r\n"},
      // Lines far longer than the read buffer, ended by LF: each prints its first 255.
      {std::string(9000, 'y') + "\n" + std::string(5000, 'w') + "\nz\n",
       std::string(255, 'y') + "\r\n" + std::string(255, 'w') + "\r\nz\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 20));
    h.drive_c.Write("T.TXT", c.file);
    printer.bytes.clear();
    Print("T.TXT", "");
    int lines = 0;
    for (std::size_t at = c.printed.find("\r\n"); at != std::string::npos;
         at = c.printed.find("\r\n", at + 2)) {
      ++lines;
    }
    EXPECT_EQ(printer.bytes,
              Header("T.TXT", "") + c.printed + LineFeeds(55 - lines) + Footer(1) + kReset);
  }
}

TEST_F(PrintFile, ShowsWhatItPrints) {
  h.drive_c.Write("DOCS/NOTES.TXT", "x\r\n");
  h.machine.video.at(0, 0) = {'Z', 0x07};
  EXPECT_EQ(Print("C:\\DOCS\\NOTES.TXT"), PrintResult::kPrinted);
  const std::string shown = " Printing C:\\DOCS\\NOTES.TXT  ";
  const int col = 41 - static_cast<int>(shown.size()) / 2;
  EXPECT_EQ(h.Text(12, col, static_cast<int>(shown.size())), shown) << h.Screen();
  EXPECT_EQ(h.Attr(12, col), 0x2E);
  EXPECT_EQ(h.Char(1, 1), ' ') << "the screen was cleared first";
  EXPECT_EQ(printer.bytes.rfind("FILE: NOTES.TXT\r\n", 0), 0u);
}

TEST_F(PrintFile, FileThatCannotBeOpenedPrintsNothingAndSaysNothing) {
  for (const std::string name : {"C:\\NOFILE.TXT", "C:\\NODIR\\A.TXT", "Q:\\A.TXT", "C:\\"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Print(name), PrintResult::kNotOpened);
    EXPECT_EQ(printer.bytes, "");
    EXPECT_EQ(h.tones.tones.size(), 0u);
    EXPECT_NE(h.Row(12).find(" Printing " + name + "  "), std::string::npos) << h.Row(12);
  }
}

TEST_F(PrintFile, PrinterNotReadyShowsTheAlertAndSendsNothing) {
  h.drive_c.Write("A.TXT", "x\r\n");
  struct Case {
    uint8_t status;
    std::string text;
  } cases[] = {
      {0x20, "Disconnected or Out of Paper!"}, {0x08, "I/O Error!"}, {0x18, "Printer off line!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    printer.status = c.status;
    h.Key(pc::keys::kEsc, 1000);
    EXPECT_EQ(Print("A.TXT"), PrintResult::kNotReady);
    EXPECT_EQ(printer.bytes, "");
    const std::string shown = "   " + c.text + "    ";
    const std::size_t lead = 40 - shown.size() / 2;
    EXPECT_EQ(PresentedRow(h, 3),
              std::string(lead, ' ') + shown + std::string(80 - lead - shown.size(), ' '));
    EXPECT_TRUE(h.input.Exhausted()) << "the key that ends the alert is taken";
  }
}

TEST_F(PrintFile, TargetFailingMidwayEndsWithoutFooter) {
  h.drive_c.Write("A.TXT", TextLines(1, 30));
  const std::string expected = Header("A.TXT", "HEADING") + TextLines(1, 10);
  printer.fail_after = expected.size() + 3;
  h.Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(Print("A.TXT"), PrintResult::kWriteFailed);
  EXPECT_EQ(printer.bytes, expected + "lin");
  EXPECT_EQ(printer.bytes.find("Page - "), std::string::npos);
  EXPECT_EQ(printer.flushed, 1);
  // The user is told the printout did not complete.
  EXPECT_NE(PresentedRow(h, 3).find("I/O Error!"), std::string::npos) << PresentedRow(h, 3);
  EXPECT_TRUE(h.input.Exhausted());
  // The file was closed: it can be replaced at once.
  EXPECT_EQ(dos.Erase("A.TXT"), pc::DosError::kNone);
}

TEST_F(PrintFile, FailureInTheHeaderEndsAtOnce) {
  h.drive_c.Write("A.TXT", TextLines(1, 3));
  printer.fail_after = 4;
  h.Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(Print("A.TXT"), PrintResult::kWriteFailed);
  EXPECT_EQ(printer.bytes, "FILE");
}

TEST_F(PrintFile, PrinterGoingOffLineFinishesThePage) {
  h.drive_c.Write("A.TXT", TextLines(1, 100));
  const std::string head = Header("A.TXT", "HEADING");
  printer.ready_until = (head + TextLines(1, 56) + Footer(1) + head + TextLines(57, 4)).size();
  printer.status_later = pc::lpt_status::kOutOfPaper;
  h.Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(Print("A.TXT"), PrintResult::kStopped);
  // The check before line 61 finds the printer out of paper; the page is finished.
  EXPECT_EQ(printer.bytes, head + TextLines(1, 56) + Footer(1) + head + TextLines(57, 4) +
                               LineFeeds(51) + Footer(2) + kReset);
  EXPECT_NE(PresentedRow(h, 3).find("Out of Paper"), std::string::npos);
}

// A file target inside drive C:, as the host's file printer: every byte is appended to the
// file. It gives up after a megabyte, so a printout that feeds on itself still ends.
struct FileTargetPrinter : test::RecordingPrinter {
  std::filesystem::path file;
  std::string HostFile() const override { return file.string(); }
  bool Write(std::string_view data) override {
    if (bytes.size() > 1'000'000 || !RecordingPrinter::Write(data)) return false;
    std::ofstream(file, std::ios::binary | std::ios::app) << data;
    return true;
  }
};

TEST_F(PrintFile, ThePrintersOwnOutputFileIsNotPrintedIntoItself) {
  FileTargetPrinter target;
  target.file = h.drive_c.path() / "OUT.PRN";
  h.machine.lpt.Connect(&target);
  h.drive_c.Write("OUT.PRN", TextLines(1, 3));
  h.drive_c.Write("A.TXT", TextLines(1, 2));
  for (const std::string name : {"C:\\OUT.PRN", "out.prn"}) {
    SCOPED_TRACE(name);
    h.Key(pc::keys::kEnter, 1000);
    EXPECT_EQ(Print(name), PrintResult::kPrinterOutput);
    EXPECT_EQ(target.bytes.size(), 0u) << "nothing sent";
    EXPECT_NE(PresentedRow(h, 3).find(name + " is the printer's output file: not printed"),
              std::string::npos)
        << PresentedRow(h, 3);
    EXPECT_TRUE(h.input.Exhausted());
  }
  EXPECT_EQ(h.drive_c.Read("OUT.PRN"), TextLines(1, 3));
  // Any other file still prints into it.
  EXPECT_EQ(Print("A.TXT"), PrintResult::kPrinted);
  EXPECT_EQ(h.drive_c.Read("OUT.PRN"), TextLines(1, 3) + target.bytes);
}

}  // namespace
}  // namespace vz::files
