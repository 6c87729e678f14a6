// View File: stepping through the files of a mask, the keys the front-end adds, the help
// screen and its closing key, and the messages when nothing matches.
#include "files/browse_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "support/headless.h"
#include "support/recording_printer.h"

namespace vz::files {
namespace {

namespace keys = pc::keys;

class BrowseFilesTest : public ::testing::Test {
 protected:
  BrowseFilesTest() {
    h.machine.lpt.Connect(&device);
    h.drive_c.Write("MIDI/A.HEX", "F0 01 F7\r\n");
    h.drive_c.Write("MIDI/B.HEX", "F0 02 F7\r\n");
    h.drive_c.Write("MIDI/C.HEX", "F0 03 F7\r\n");
    h.drive_c.Write("MIDI/D.TXT", "text\r\n");
    h.display.keep_all = true;
  }
  // Keys that arrive one by one, so the screen is presented while the browser waits for each.
  void Script(const std::vector<uint16_t>& ks) {
    for (uint16_t k : ks) h.Key(k, next_ms_ += 100);
  }
  // The file names the browser's status line showed, in the order of the presentations.
  std::vector<std::string> NamesShown() const {
    std::vector<std::string> names;
    for (const auto& frame : h.display.all) {
      std::string row1;
      for (int col = 0; col < 20; ++col) row1 += static_cast<char>(frame[static_cast<size_t>(col)].ch);
      const size_t dot = row1.find(".HEX");
      if (row1.rfind(" C:\\MIDI\\", 0) != 0 || dot == std::string::npos) continue;
      const std::string name = row1.substr(9, dot - 9 + 4);
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
  }
  test::Headless h;
  test::RecordingPrinter device;
  console::Console console{h.machine};
  PrinterOutput printer{h.machine};
  uint64_t next_ms_ = 0;
};

TEST_F(BrowseFilesTest, EscGoesToTheNextFileAndF10EndsTheBrowse) {
  Script({keys::kEsc, keys::kF10});
  BrowseFilesTool(console, printer, "C:\\MIDI\\*.HEX");
  EXPECT_EQ(NamesShown(), (std::vector<std::string>{"A.HEX", "B.HEX"}));
  EXPECT_TRUE(h.input.Exhausted());
  EXPECT_EQ(h.Row(2).substr(0, 10), std::string(10, ' '));  // the window is erased
}

TEST_F(BrowseFilesTest, EveryFileInTurnThenBackToTheCaller) {
  Script({keys::kEsc, keys::kMouseRight, 0x0000});  // Esc, right button, Ctrl+Break
  h.machine.mouse.Hide();
  BrowseFilesTool(console, printer, "C:\\MIDI\\*.HEX");
  EXPECT_EQ(NamesShown(), (std::vector<std::string>{"A.HEX", "B.HEX", "C.HEX"}));
}

TEST_F(BrowseFilesTest, AltXEndsAndAltHTogglesHex) {
  Script({keys::kAltH, keys::kAltX});
  BrowseFilesTool(console, printer, "C:\\MIDI\\*.HEX");
  bool hex_seen = false;
  for (const auto& frame : h.display.all) {
    std::string row2;
    for (int col = 0; col < 14; ++col) row2 += static_cast<char>(frame[static_cast<size_t>(80 + col)].ch);
    hex_seen = hex_seen || row2 == "0000000000 46 ";
  }
  EXPECT_TRUE(hex_seen);
  EXPECT_EQ(NamesShown(), (std::vector<std::string>{"A.HEX"}));
}

TEST_F(BrowseFilesTest, NothingMatches) {
  BrowseFilesTool(console, printer, "C:\\MIDI\\*.SYX");
  EXPECT_EQ(h.Row(1).substr(0, 24), "no matching files found!");
}

TEST_F(BrowseFilesTest, HelpShowsItsPageAndTheClosingKeyReachesTheBrowser) {
  // F1 shows the help; its Esc closes it and then ends A.HEX; F10 ends at B.HEX.
  Script({keys::kF1, keys::kEsc, keys::kF10});
  BrowseFilesTool(console, printer, "C:\\MIDI\\*.HEX");
  EXPECT_EQ(NamesShown(), (std::vector<std::string>{"A.HEX", "B.HEX"}));
  // The help was presented: header on row 1 in 2Eh, 23 lines centred in 0Fh.
  bool help_seen = false;
  for (const auto& frame : h.display.all) {
    const auto text = [&](int row, int col, size_t n) {
      std::string s;
      for (size_t i = 0; i < n; ++i) s += static_cast<char>(frame[static_cast<size_t>((row - 1) * 80 + col - 1) + i].ch);
      return s;
    };
    const int header_col = 41 - static_cast<int>(kBrowserHelpHeader.size()) / 2;
    if (text(1, header_col, kBrowserHelpHeader.size()) != kBrowserHelpHeader) continue;
    help_seen = true;
    EXPECT_EQ(frame[static_cast<size_t>(header_col - 1)].attr, 0x2E);
    for (int i = 0; i < 23; ++i) {
      const std::string_view line = kBrowserHelpLines[i];
      const int col = 41 - static_cast<int>(line.size()) / 2;
      EXPECT_EQ(text(i + 2, col, line.size()), line) << "line " << i + 1;
      EXPECT_EQ(frame[static_cast<size_t>((i + 1) * 80 + col - 1)].attr, 0x0F);
    }
  }
  EXPECT_TRUE(help_seen);
}

TEST_F(BrowseFilesTest, HelpLeavesTheBrowsingScreenAsItWas) {
  Script({keys::kDown, keys::kF1, keys::kF9, keys::kF10});
  BrowseFilesTool(console, printer, "C:\\MIDI\\A.HEX");
  // The frame presented after the help (at the F9 that beeps) equals the one before it.
  std::vector<const std::vector<pc::Cell>*> browsing;
  for (const auto& frame : h.display.all) {
    if (frame[80].ch == 'F') browsing.push_back(&frame);
  }
  ASSERT_GE(browsing.size(), 2u);
  EXPECT_TRUE(*browsing.front() == *browsing.back());
}

TEST_F(BrowseFilesTest, PrintBlockGoesToThePrinter) {
  Script({keys::kF7, keys::kEnd, keys::kF8, keys::Ctrl('K'), keys::Ctrl('P')});
  Script({keys::kF10});
  BrowseFilesTool(console, printer, "C:\\MIDI\\B.HEX");
  EXPECT_EQ(device.bytes, "F0 02 F7");
}

}  // namespace
}  // namespace vz::files
