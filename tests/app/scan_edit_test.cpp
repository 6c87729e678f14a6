// ScanEdit: its screen on 25 and 50 rows, the three block commands (file with Ctrl-Z,
// BulkDump to the card, printer), and the ways out with and without changes.
#include "scan/scan_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/mpu401.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"
#include "support/recording_printer.h"

namespace vz::scan {
namespace {

namespace keys = pc::keys;

const std::string kLine1 = "F0 41 10 42 12 40 00 7F 00 41 F7 90 3C 40 80 3C ";  // 48 wide
const std::string kSong = kLine1 + "\r\n90 3C 40\r\n";

class ScanEditTest : public ::testing::Test {
 protected:
  ScanEditTest() {
    h.machine.lpt.Connect(&device);
    h.drive_c.Write("SONG.HEX", kSong);
    hook = h.machine.AddSafePointHook([this] { h.clock.AdvanceUs(40); });
    h.display.keep_all = true;
  }
  ~ScanEditTest() override { h.machine.RemoveSafePointHook(hook); }
  void Script(const std::vector<uint16_t>& ks) {
    for (uint16_t k : ks) h.Key(k, next_ms += 100);
  }
  void Type(const std::string& text) {
    for (char c : text) Script({keys::ForChar(c)});
  }
  void Run() {
    ScanEditContext context{console, driver, printer, card_settings, logged_drive,
                            [](char&, std::string&) {}};
    ScanEdit(context, byte_delay, f7_delay, "c:\\song.hex");
    EXPECT_TRUE(h.input.Exhausted());
  }
  // The first presented picture of the editing screen, as text rows.
  std::string FrameRow(size_t frame, int row1) const {
    std::string s;
    for (int c = 0; c < 80; ++c) {
      s += static_cast<char>(h.display.all[frame][static_cast<size_t>((row1 - 1) * 80 + c)].ch);
    }
    return s;
  }
  size_t FirstEditingFrame() const {
    for (size_t i = 0; i < h.display.all.size(); ++i) {
      if (FrameRow(i, 4).find(" MoxScanEdit ") != std::string::npos) return i;
    }
    return SIZE_MAX;
  }

  test::Headless h;
  test::RecordingPrinter device;
  console::Console console{h.machine};
  files::PrinterOutput printer{h.machine};
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card{h.machine, &link};
  midi::MidiDriver driver{h.machine};
  tools::ToolCard card_settings{false, 0x330, 2};
  char logged_drive = 'C';
  int16_t byte_delay = 0, f7_delay = 0;
  int hook = 0;
  uint64_t next_ms = 0;
};

TEST_F(ScanEditTest, ScreenOn25Rows) {
  Script({keys::kAltX});
  Run();
  const size_t f = FirstEditingFrame();
  ASSERT_NE(f, SIZE_MAX);
  // The HEX line fills the text window exactly (columns 16 to 63).
  EXPECT_EQ(FrameRow(f, 6).substr(15, 48), kLine1);
  EXPECT_EQ(FrameRow(f, 7).substr(15, 9), "90 3C 40 ");
  // The outer frame with its header, and the legend whole below it.
  EXPECT_NE(FrameRow(f, 4).find(" MoxScanEdit "), std::string::npos);
  EXPECT_EQ(h.display.all[f][3 * 80 + 13].attr, 0x20);
  const std::string legend = kScanEditLegend;
  EXPECT_EQ(FrameRow(f, 24).substr(static_cast<size_t>(40 - legend.size() / 2), legend.size()),
            legend);
  EXPECT_EQ(h.display.all[f][23 * 80 + 40].attr, 0x2E);
  // The status line names the file in upper case.
  EXPECT_NE(FrameRow(f, 2).find("C:\\SONG.HEX"), std::string::npos) << FrameRow(f, 2);
}

TEST_F(ScanEditTest, LegendOn50RowsStandsTwoAboveTheBottom) {
  h.machine.video.SetFont8x8(true);
  Script({keys::kAltX});
  Run();
  const size_t f = FirstEditingFrame();
  ASSERT_NE(f, SIZE_MAX);
  EXPECT_NE(FrameRow(f, 48).find(kScanEditLegend), std::string::npos);
}

TEST_F(ScanEditTest, F4WritesTheBlockWithACtrlZ) {
  Script({keys::kF7, keys::kDown, keys::kF8, keys::kF4});
  Type("C:\\OUT.HEX");
  Script({keys::kEnter, keys::kAltX});
  Run();
  EXPECT_EQ(h.drive_c.Read("OUT.HEX"), kLine1 + "\r\n\x1A");
}

TEST_F(ScanEditTest, F5WithoutACardWritesTheBlockFileAndSendsNothing) {
  Script({keys::kF7, keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kRight,
          keys::kRight, keys::kF8, keys::kF5, keys::kEnter, keys::kAltX});
  Run();
  EXPECT_EQ(h.drive_c.Read("VUZOROR.HEX"), "F0 41 \x1A");  // no line end added
  EXPECT_TRUE(link.sent.empty());
}

TEST_F(ScanEditTest, F5SendsTheBlockThroughBulkDump) {
  card_settings.available = true;
  h.drive_c.Write("VUZOROR.HEX", "old");
  // F5, keep the proposed name, yes to overwrite, BulkDump's own name prompt, its closing key.
  Script({keys::kF7, keys::kDown, keys::kF8, keys::kF5, keys::kEnter, keys::Letter('y'),
          keys::kEnter, keys::ForChar(' '), keys::kAltX});
  Run();
  EXPECT_EQ(h.drive_c.Read("VUZOROR.HEX"), kLine1 + "\r\n\x1A");
  const std::vector<uint8_t> sent = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F,
                                     0x00, 0x41, 0xF7, 0x90, 0x3C, 0x40, 0x80, 0x3C};
  EXPECT_EQ(link.sent, sent);
}

TEST_F(ScanEditTest, F6PrintsTheBlockWithoutCtrlZ) {
  Script({keys::kF7, keys::kDown, keys::kF8, keys::kF6, keys::kAltX});
  Run();
  EXPECT_EQ(device.bytes, kLine1 + "\r\n");
}

TEST_F(ScanEditTest, BlockCommandsWithoutABlockSayNoBlockDefined) {
  Script({keys::kF4, keys::ForChar(' '), keys::kF5, keys::ForChar(' '), keys::kAltX});
  Run();
  int told = 0;
  for (size_t i = 0; i < h.display.all.size(); ++i) {
    told += FrameRow(i, 1).rfind(" No block defined. press a key...", 0) == 0 ? 1 : 0;
  }
  EXPECT_GE(told, 2);
  EXPECT_FALSE(h.drive_c.Read("VUZOROR.HEX").size() > 0);
}

TEST_F(ScanEditTest, LeavingWithChanges) {
  // Esc at the question keeps the editor and the change; Ctrl-F2 then saves and leaves.
  Script({keys::ForChar('A'), keys::kAltX, keys::kEsc, keys::kCtrlF2});
  Run();
  EXPECT_EQ(h.drive_c.Read("SONG.HEX"), "A" + kSong);
  // N leaves without saving.
  Script({keys::ForChar('B'), keys::kAltX, keys::Letter('n')});
  Run();
  EXPECT_EQ(h.drive_c.Read("SONG.HEX"), "A" + kSong);
}

TEST_F(ScanEditTest, HelpWithoutMemoryForTheScreenAsksBeforeLeaving) {
  console.screen().SetSaveMemory(0);
  Script({keys::ForChar('C'), keys::kF1, keys::kEsc, keys::kF1, keys::Letter('y')});
  Run();
  EXPECT_EQ(h.drive_c.Read("SONG.HEX"), "C" + kSong);
}

TEST_F(ScanEditTest, AFileThatIsNotThereReturnsAtOnce) {
  ScanEditContext context{console, driver, printer, card_settings, logged_drive,
                          [](char&, std::string&) {}};
  ScanEdit(context, byte_delay, f7_delay, "C:\\NOPE.HEX");
  EXPECT_EQ(h.Row(4).find("MoxScanEdit"), std::string::npos);
}

}  // namespace
}  // namespace vz::scan
