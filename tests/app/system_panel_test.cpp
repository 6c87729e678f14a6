// The system panel from fake machine figures and disks, the volume label lookup, and the
// screen-size toggle on each adapter class.
#include "shell/system_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/headless.h"

namespace vz::shell {
namespace {

class FakeHostFacts : public pc::HostFacts {
 public:
  std::optional<pc::HostMemoryFigures> Memory() override { return memory; }
  bool FloatingPoint() override { return fpu; }
  std::optional<pc::HostMemoryFigures> memory;
  bool fpu = false;
};

class FakeHostFiles : public pc::HostFiles {
 public:
  std::optional<pc::HostDiskFigures> DiskFigures(const std::filesystem::path& folder) override {
    return folder.filename().string().ends_with("huge") ? huge : figures;
  }
  bool InMemory(const std::filesystem::path&) override { return false; }
  // 4,096,000 bytes in 1000 blocks of 4 KB, half of them free.
  std::optional<pc::HostDiskFigures> figures = pc::HostDiskFigures{4096, 1000, 500};
  // 4 GB: ten digits.
  std::optional<pc::HostDiskFigures> huge = pc::HostDiskFigures{4096, 1u << 20, 1u << 19};
};

constexpr uint8_t kMarkChar = 'x';
constexpr uint8_t kMarkAttr = 0x71;

class SystemPanelTest : public ::testing::Test {
 protected:
  SystemPanelTest() : screen(h.machine) {
    h.machine.facts.SetHost(&facts);
    h.machine.dos.SetHost(&files);
    settings = AppSettings::StartValues('C');
  }
  void Draw() {
    screen.Fill(1, 1, screen.Rows() * screen.Cols(), kMarkChar, kMarkAttr);
    DrawSystemPanel(screen, settings);
  }
  // The text at column 1 of a row, in the panel's yellow, followed by untouched cells.
  void ExpectLine(int row, const std::string& text) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(h.Text(row, 1, static_cast<int>(text.size())), text) << h.Screen();
    for (int col = 1; col <= static_cast<int>(text.size()); ++col) {
      ASSERT_EQ(h.Attr(row, col), 0x0E) << col;
    }
    const int next = static_cast<int>(text.size()) + 1;
    if (next <= 80) {
      EXPECT_EQ(h.Char(row, next), kMarkChar);
      EXPECT_EQ(h.Attr(row, next), kMarkAttr);
    }
  }
  void ExpectUntouched(int row) {
    EXPECT_EQ(h.Text(row, 1, 80), std::string(80, kMarkChar)) << "row " << row;
  }
  // A folder for another drive, named as given.
  std::filesystem::path Folder(const std::string& name) {
    const auto path = folders.path() / name;
    std::filesystem::create_directories(path);
    return path;
  }

  test::Headless h;
  toolkit::Screen screen;
  FakeHostFacts facts;
  FakeHostFiles files;
  AppSettings settings;
  test::TempDir folders;
};

TEST_F(SystemPanelTest, EveryLineCountedFromTheBottom) {
  facts.memory = pc::HostMemoryFigures{8u << 20, 4u << 20};
  facts.fpu = true;
  for (bool tall : {false, true}) {
    screen.SetFont8x8(tall);
    const int r = screen.Rows();
    ASSERT_EQ(r, tall ? 50 : 25);
    Draw();
    const struct {
      int up;
      const char* text;
    } lines[] = {
        {20, "RAM: 640 K"},
        {19, "     475136 free"},  // the heap: 640 KB less DOS and the program
        {18, "EXT: 7340032 bytes"},
        {17, "     4194304 free"},
        {16, "EMS: 8388608 bytes"},
        {15, "     4194304 free "},
        {14, "    EMS Ver: 4.0"},
        {13, "Dos Version: 5.0"},
        {12, "Coprocessor Installed"},
        {10, "Volume Label: DRIVE_C"},
        {9, "Drive: C:\\"},
        {8, "Clusters: 1000"},
        {7, "Bytes/sector: 512"},
        {6, "Sectors: 8"},
        {5, "Available clusters: 500"},
        {3, "  4,096,000 bytes"},
        {2, "  2,048,000 free"},
        {0, "FILE: C:\\"},
    };
    for (const auto& line : lines) ExpectLine(r - line.up, line.text);
    for (int up : {11, 4, 1}) ExpectUntouched(r - up);
    for (int row = 1; row < r - 20; ++row) ExpectUntouched(row);
    EXPECT_FALSE(h.machine.video.cursor_visible());
    EXPECT_EQ(screen.TextAttr(), 0x0E);
  }
}

TEST_F(SystemPanelTest, WithoutHostFiguresNoEmsNoCoprocessor) {
  Draw();
  ExpectLine(5, "RAM: 640 K");
  ExpectLine(7, "EXT: 0 bytes");
  ExpectLine(8, "     0 free");
  ExpectLine(9, "No EMS found.");
  ExpectUntouched(10);
  ExpectUntouched(11);
  ExpectLine(13, "No Coprocessor");
}

TEST_F(SystemPanelTest, LoggedDriveDecidesLabelAndSizes) {
  ASSERT_EQ(h.machine.dos.Mount('A', Folder("floppy"), pc::DriveMedia::kFloppy1440, "MUSICBOX123"),
            pc::DosError::kNone);
  ASSERT_EQ(h.machine.dos.Mount('B', Folder("b"), pc::DriveMedia::kFloppy720, ""),
            pc::DosError::kNone);  // a diskette without a label
  ASSERT_EQ(h.machine.dos.Mount('D', Folder("huge"), pc::DriveMedia::kFixed, "BIG"),
            pc::DosError::kNone);
  const struct {
    char drive;
    const char* label;
    const char* size;
    const char* free;
  } cases[] = {
      {'A', "Volume Label: MUSICBOX123", "  1,457,664 bytes", "  1,457,664 free"},
      {'B', "Volume Label: none", "    730,112 bytes", "    730,112 free"},
      {'D', "Volume Label: BIG", "***,***,*** bytes", "***,***,*** free"},
      {'Q', "Volume Label: ", "         -1 bytes", "         -1 free"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("drive ") + c.drive);
    settings.LoggedDrive = c.drive;
    settings.CurrentFile = std::string(1, c.drive) + ":\\SONG.HEX";
    Draw();
    ExpectLine(15, c.label);
    ExpectLine(16, std::string("Drive: ") + c.drive + ":\\");
    // The cluster lines stay with the DOS default drive.
    ExpectLine(17, "Clusters: 1000");
    ExpectLine(22, c.size);
    ExpectLine(23, c.free);
    ExpectLine(25, "FILE: " + settings.CurrentFile);
  }
}

TEST_F(SystemPanelTest, ALongFileNameIsCutAtTheEdgeWithoutScrolling) {
  settings.CurrentFile = "C:\\" + std::string(120, 'N');
  Draw();
  EXPECT_EQ(h.Row(25), ("FILE: " + settings.CurrentFile).substr(0, 80));
  EXPECT_EQ(h.Attr(25, 80), 0x0E);
  ExpectLine(23, "  2,048,000 free");
  ExpectUntouched(1);
}

TEST(SystemPanelLinesTest, FiguresTheMachineRarelyGives) {
  SystemFigures f;
  f.ems_present = true;
  f.ems_total_pages = -1;  // the page-count call failed
  f.ems_free_pages = -1;
  f.ems_version = 0x32;
  f.dos_version = {3, 30};
  const auto lines = SystemPanelLines(f, 25);
  const auto text_at = [&](int row) {
    for (const auto& line : lines) {
      if (line.row == row) return line.text;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(text_at(9), "EMS: -16384 bytes");
  EXPECT_EQ(text_at(10), "     -16384 free ");
  EXPECT_EQ(text_at(11), "    EMS Ver: 3.2");
  EXPECT_EQ(text_at(12), "Dos Version: 3.30");
  EXPECT_EQ(text_at(24), "(none)");
}

TEST_F(SystemPanelTest, VolumeLabelLookup) {
  ASSERT_EQ(h.machine.dos.Mount('A', Folder("a"), pc::DriveMedia::kFloppy1440, "MUSICBOX123"),
            pc::DosError::kNone);
  ASSERT_EQ(h.machine.dos.Mount('B', Folder("b"), pc::DriveMedia::kFixed, ""), pc::DosError::kNone);
  const struct {
    char drive;
    std::optional<std::string> label;
  } cases[] = {
      {'C', "DRIVE_C"},      // short: no dot in the found name
      {'a', "MUSICBOX123"},  // eleven characters come back as MUSICBOX.123
      {'B', std::nullopt},   // no label: not found
      {'Q', ""},             // an invalid drive is not "not found"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeLabel(h.machine.dos, c.drive), c.label) << c.drive;
  }
}

struct ToggleCase {
  pc::Adapter adapter;
  int first_rows, second_rows;
};

class ScreenSizeTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ScreenSizeTest, ToggleByAdapterClass) {
  test::Headless h(GetParam().adapter);
  toolkit::Screen screen(h.machine);
  h.machine.mouse.Show();
  screen.SetWindow({10, 5, 30, 8});
  screen.SetTextAttr(0x07);
  for (int expected : {GetParam().first_rows, GetParam().second_rows}) {
    screen.Fill(1, 1, screen.Rows() * 80, 'x', 0x71);
    ToggleScreenSize(screen);
    ASSERT_EQ(screen.Rows(), expected);
    EXPECT_EQ(screen.window(), (toolkit::Rect{1, 1, 80, expected}));
    for (int row = 1; row <= expected; ++row) {
      ASSERT_EQ(h.Row(row), std::string(80, ' ')) << row;
      ASSERT_EQ(h.Attr(row, 40), 0x07) << row;
    }
    EXPECT_TRUE(h.machine.mouse.visible());
    // The pointer reaches the last row of the new screen and goes no further.
    h.machine.mouse.MoveTo(expected + 10, 79);
    EXPECT_EQ(h.machine.mouse.row(), expected - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, ScreenSizeTest,
                         ::testing::Values(ToggleCase{pc::Adapter::kVga, 50, 25},
                                           ToggleCase{pc::Adapter::kEga, 43, 25},
                                           ToggleCase{pc::Adapter::kCga, 25, 25},
                                           ToggleCase{pc::Adapter::kMcga, 25, 25},
                                           ToggleCase{pc::Adapter::kMono, 25, 25}));

}  // namespace
}  // namespace vz::shell
