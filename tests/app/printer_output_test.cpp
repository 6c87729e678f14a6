#include "files/printer_output.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "files/printing.h"
#include "pc/keys.h"
#include "support/headless.h"
#include "support/recording_printer.h"

namespace vz::files {
namespace {

using namespace pc::lpt_status;

// The alert screen as it was presented while it waited for a key.
std::string PresentedRow(const test::Headless& h, int row1) {
  std::string text;
  for (int col = 0; col < 80; ++col) {
    const uint8_t ch = h.display.last[static_cast<size_t>((row1 - 1) * 80 + col)].ch;
    text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return text;
}

struct PrinterFixture : ::testing::Test {
  PrinterFixture() { h.machine.lpt.Connect(&printer); }
  test::Headless h;
  test::RecordingPrinter printer;
  console::Console console{h.machine};
  PrinterOutput out{h.machine};
};

TEST(PrinterStatus, TextsFromTheStatusBits) {
  struct Case {
    uint8_t status;
    std::string_view text;  // empty: ready
  } cases[] = {
      {0x90, ""},
      {0x10, ""},
      {0xD0, ""},
      {0x00, ""},
      {0x01, ""},  // a timeout alone is not one of the check's rules
      {0x20, kPaperOutText},
      {0x30, kPaperOutText},
      {0xB0, kPaperOutText},
      {0x08, kIoErrorText},
      {0x28, kIoErrorText},  // the error rule comes after paper out and overwrites it
      {0x18, kOffLineText},
      {0x38, kOffLineText},  // off line overwrites both
      {0x98, kOffLineText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.status});
    EXPECT_EQ(PrinterStatusText(c.status), c.text);
  }
}

TEST_F(PrinterFixture, CheckPrinterEmptiesTheMessageWhenReady) {
  console.alert_message = "old text";
  EXPECT_TRUE(CheckPrinter(h.machine, 0, console.alert_message));
  EXPECT_EQ(console.alert_message, "");
  printer.status = 0x18;
  EXPECT_FALSE(CheckPrinter(h.machine, 0, console.alert_message));
  EXPECT_EQ(console.alert_message, kOffLineText);
}

TEST_F(PrinterFixture, CheckPrinterAddsWhyTheMachineKnows) {
  printer.status = kOutOfPaper;
  printer.reason = "no printer chosen: start with --printer";
  EXPECT_FALSE(CheckPrinter(h.machine, 0, console.alert_message));
  EXPECT_EQ(console.alert_message,
            "Disconnected or Out of Paper!  (no printer chosen: start with --printer)");
  printer.reason = std::string(400, 'x');
  CheckPrinter(h.machine, 0, console.alert_message);
  EXPECT_EQ(console.alert_message.size(), 255u);
}

TEST(PrinterStatus, NothingOnThePortIsNotReady) {
  test::Headless h;
  std::string message;
  EXPECT_FALSE(CheckPrinter(h.machine, 0, message));
  EXPECT_EQ(message.rfind(kPaperOutText, 0), 0u) << message;
}

TEST_F(PrinterFixture, RepeatedBytes) {
  struct Case {
    bool (*send)(PrinterOutput&, int);
    int n;
    std::string bytes;
  } cases[] = {
      {SendLineFeeds, 3, "\n\n\n"}, {SendLineFeeds, 1, "\n"}, {SendLineFeeds, 0, ""},
      {SendLineFeeds, -4, ""},      {SendBells, 2, "\a\a"},   {SendBells, 0, ""},
      {SendBells, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    printer.bytes.clear();
    EXPECT_TRUE(c.send(out, c.n));
    EXPECT_EQ(printer.bytes, c.bytes);
  }
  printer.bytes.clear();
  EXPECT_TRUE(SendFormFeed(out));
  EXPECT_TRUE(out.WriteLine("ab"));
  EXPECT_EQ(printer.bytes,
            "\x0C"
            "ab\r\n");
}

TEST_F(PrinterFixture, WritesReportAFailingPrinter) {
  printer.fail_after = 1;
  EXPECT_FALSE(out.WriteLine("ab"));
  EXPECT_FALSE(Send(out, PrinterSequence::kReset));
  EXPECT_FALSE(SendLineFeeds(out, 2));
}

TEST(PageHeader, DateAndTimePictures) {
  struct Case {
    pc::CalendarMoment now;
    std::string line;
  } cases[] = {
      {{1991, 8, 20, 13, 5, 0}, " 8/20/1991 01:05p"},
      {{1991, 8, 20, 0, 7, 0}, " 8/20/1991 12:07a"},
      {{2024, 12, 1, 12, 0, 59}, "12/01/2024 12:00p"},
      {{2000, 1, 9, 11, 59, 0}, " 1/09/2000 11:59a"},
      {{1999, 10, 31, 23, 30, 0}, "10/31/1999 11:30p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HeaderDateLine(c.now), c.line + "  " + std::string(kPrintBanner));
  }
}

TEST_F(PrinterFixture, PageHeaderLines) {
  ASSERT_TRUE(PageHeader(out, "C:\\MIDI\\SONGS.TXT", "MY HEADING", {1991, 8, 20, 13, 5, 0}));
  EXPECT_EQ(printer.bytes, "FILE: SONGS.TXT\r\nMY HEADING\r\n\x1B\x2D\x01 8/20/1991 01:05p  " +
                               std::string(kPrintBanner) + "\r\n" + std::string("\x1B\x2D\x00", 3));
  for (const std::string_view name : {"A:README", "NOTES.TXT", "C:..\\X\\NOTES.TXT"}) {
    printer.bytes.clear();
    PageHeader(out, name, "", {});
    EXPECT_EQ(printer.bytes.substr(0, printer.bytes.find('\r')),
              std::string("FILE: ") + (name == "A:README" ? "README" : "NOTES.TXT"));
  }
}

TEST_F(PrinterFixture, PrinterCommands) {
  struct Case {
    PrinterCommand command;
    std::string bytes;
    int initialised;
  } cases[] = {
      {PrinterCommand::kReset, "\a", 1},
      {PrinterCommand::kLineFeed, "\n\a", 0},
      {PrinterCommand::kFormFeed, "\x0C\a", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    printer.bytes.clear();
    printer.initialised = 0;
    h.machine.video.at(0, 0) = {'X', 0x07};
    RunPrinterCommand(console, out, c.command);
    EXPECT_EQ(printer.bytes, c.bytes);
    EXPECT_EQ(printer.initialised, c.initialised);
    EXPECT_GE(printer.flushed, 1);
    EXPECT_EQ(h.Row(1).find('X'), std::string::npos) << "the screen is cleared after";
  }
}

TEST_F(PrinterFixture, PrinterCommandOnANotReadyPrinterShowsTheAlert) {
  printer.status = kIoError;
  h.Key(pc::keys::kEnter, 1000);  // typed while the alert is up
  RunPrinterCommand(console, out, PrinterCommand::kFormFeed);
  EXPECT_EQ(printer.bytes, "");
  EXPECT_EQ(printer.initialised, 0);
  EXPECT_EQ(h.tones.CountOn(4000), 6);
  EXPECT_NE(PresentedRow(h, 3).find("I/O Error!"), std::string::npos) << PresentedRow(h, 3);
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(PrinterFixture, AskHeadingEditsTheHeading) {
  std::string heading = "OLD";
  h.Type("bass patches").Key(pc::keys::kEnter);
  AskHeading(console, heading);
  EXPECT_EQ(heading, "BASS PATCHES");
  h.Type("x").Key(pc::keys::kEsc);
  AskHeading(console, heading);
  EXPECT_EQ(heading, "BASS PATCHES");
  EXPECT_EQ(h.Text(10, 26, 30), " Enter heading for print File ");
  EXPECT_EQ(h.Attr(10, 26), 0x2E);
}

}  // namespace
}  // namespace vz::files
