// The DOS shell on the headless machine with a fake command processor: the swap file's life
// (made in the current directory before the shell, holding the program's image, read back
// and checked, gone afterwards), the drives it cannot be made on, the screens around the
// shell, and the messages the menu shows.
#include "shell/dos_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos_host.h"
#include "pc/keys.h"
#include "shell/main_menu.h"
#include "support/headless.h"
#include "support/small_fs.h"

namespace vz::shell {
namespace {

namespace fs = std::filesystem;
namespace keys = pc::keys;

constexpr uint32_t kImage = pc::ChildPrograms::kImageBytes;

// The command processor of the tests: records what it saw while it ran.
class FakeShell : public pc::ChildRunner {
 public:
  int RunCommandProcessor(const fs::path& folder, const std::string& command) override {
    ++runs;
    ran_in = folder;
    commands.push_back(command);
    if (during) during();
    return result;
  }
  int runs = 0;
  int result = 0;
  fs::path ran_in;
  std::vector<std::string> commands;
  std::function<void()> during;
};

class DosShellTest : public ::testing::Test {
 protected:
  DosShellTest() {
    h.machine.programs.SetHost(&shell);
    original = h.machine.programs.image();
  }
  fs::path SwapPath(const fs::path& folder) const { return folder / kSwapFileName; }

  test::Headless h;
  console::Console console{h.machine};
  FakeShell shell;
  std::vector<uint8_t> original;
};

TEST_F(DosShellTest, TheImageGoesToTheSwapFileInTheCurrentDirectoryAndComesBack) {
  ASSERT_EQ(h.machine.dos.MkDir("C:\\SONGS"), pc::DosError::kNone);
  ASSERT_EQ(h.machine.dos.ChDir("C:\\SONGS"), pc::DosError::kNone);
  const fs::path folder = h.drive_c.path() / "SONGS";
  std::string swapped;
  std::vector<uint8_t> memory_during;
  shell.during = [&] {
    // While the shell runs, the image is in the file and the memory is the shell's.
    std::ifstream in(SwapPath(folder), std::ios::binary);
    swapped.assign(std::istreambuf_iterator<char>(in), {});
    memory_during = h.machine.programs.image();
  };
  EXPECT_EQ(RunDosShell(console, "/C C:\\command.com"), 0);
  EXPECT_EQ(shell.runs, 1);
  EXPECT_EQ(fs::canonical(shell.ran_in), fs::canonical(folder));
  ASSERT_EQ(swapped.size(), kImage);
  EXPECT_TRUE(std::equal(original.begin(), original.end(),
                         reinterpret_cast<const uint8_t*>(swapped.data())));
  EXPECT_NE(memory_during, original);
  EXPECT_EQ(h.machine.programs.image(), original);
  EXPECT_FALSE(fs::exists(SwapPath(folder)));
  EXPECT_FALSE(fs::exists(SwapPath(h.drive_c.path())));
}

TEST_F(DosShellTest, ASwapFileSpoiledOrLostWhileTheShellRanIsADosErrorAndIsGone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    int result;
  } cases[] = {
      {"one byte changed",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(1000);
         f.put('\x55');
         f.seekp(1001);
         f.put('\xAA');
       },
       pc::Code(pc::DosError::kReadFault)},
      {"cut short", [](const fs::path& p) { fs::resize_file(p, kImage / 2); },
       pc::Code(pc::DosError::kReadFault)},
      {"erased", [](const fs::path& p) { fs::remove(p); }, pc::Code(pc::DosError::kFileNotFound)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path swap = SwapPath(h.drive_c.path());
    shell.during = [&] { c.spoil(swap); };
    EXPECT_EQ(RunDosShell(console, ""), c.result);
    EXPECT_FALSE(fs::exists(swap));
  }
}

TEST_F(DosShellTest, AShellThatCannotStartGivesItsDosErrorAndLeavesNoSwapFile) {
  shell.result = 2;
  EXPECT_EQ(RunDosShell(console, ""), 2);
  EXPECT_FALSE(fs::exists(SwapPath(h.drive_c.path())));
  EXPECT_EQ(h.machine.programs.image(), original);
  // Without any host the command processor is not found at all.
  h.machine.programs.SetHost(nullptr);
  EXPECT_EQ(RunDosShell(console, ""), pc::Code(pc::DosError::kFileNotFound));
  EXPECT_FALSE(fs::exists(SwapPath(h.drive_c.path())));
}

TEST_F(DosShellTest, NoSwapFileOnADisketteOrWhereTheNameIsTakenByAFolder) {
  // A diskette drive never takes the swap file.
  test::TempDir floppy_dir;
  const fs::path& floppy = floppy_dir.path();
  ASSERT_EQ(h.machine.dos.Mount('A', floppy, pc::DriveMedia::kFloppy1440, "DISK"),
            pc::DosError::kNone);
  h.machine.dos.SetCurrentDrive('A');
  EXPECT_EQ(RunDosShell(console, ""), -5);
  EXPECT_EQ(shell.runs, 0);
  EXPECT_FALSE(fs::exists(SwapPath(floppy)));

  // A folder of the swap file's name: the file cannot be made.
  h.machine.dos.SetCurrentDrive('C');
  fs::create_directories(SwapPath(h.drive_c.path()));
  EXPECT_EQ(RunDosShell(console, ""), -5);
  EXPECT_EQ(shell.runs, 0);
  EXPECT_TRUE(fs::is_directory(SwapPath(h.drive_c.path())));
}

// A host that says the disk has room to spare, so the swap-out runs into the full disk.
class RoomyHost : public pc::PlainHostFiles {
 public:
  std::optional<pc::HostDiskFigures> DiskFigures(const fs::path&) override {
    return pc::HostDiskFigures{4096, 1u << 20, 1u << 19};
  }
};

TEST_F(DosShellTest, AReadOnlyOrFullDriveGivesMinusFiveAndNoPartialFile) {
  struct Case {
    const char* name;
    int kilobytes;
    bool read_only;
    bool lie_about_space;
  } cases[] = {
      {"read-only drive", 1024, true, false},
      {"too little free space", 64, false, false},
      {"fills up while the image is written", 64, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::SmallFileSystem small(c.kilobytes, c.read_only);
    if (!small.ok()) GTEST_SKIP() << "no right to mount a small file system here";
    RoomyHost roomy;
    if (c.lie_about_space) h.machine.dos.SetHost(&roomy);
    ASSERT_EQ(h.machine.dos.Mount('D', small.path()), pc::DosError::kNone);
    h.machine.dos.SetCurrentDrive('D');
    shell.runs = 0;
    EXPECT_EQ(RunDosShell(console, ""), -5);
    EXPECT_EQ(shell.runs, 0);
    EXPECT_FALSE(fs::exists(SwapPath(small.path())));
    EXPECT_EQ(h.machine.programs.image(), original);
    h.machine.dos.SetCurrentDrive('C');
    h.machine.dos.Unmount('D');
    h.machine.dos.SetHost(nullptr);
  }
}

TEST_F(DosShellTest, TheScreensBeforeAndAfterTheShell) {
  std::string before;
  shell.during = [&] { before = h.Screen(); };
  h.display.keep_all = true;
  ASSERT_EQ(RunDosShell(console, "/C C:\\command.com"), 0);
  // Before: the shaded field, the swap line, the way back and the banner; the cursor at the
  // top left for the prompt.
  const std::string count = std::to_string(kImage);
  const std::string out_line = "    Swapping " + count + " bytes, VuzOror II to Disk ...   ";
  EXPECT_NE(before.find(out_line), std::string::npos) << before;
  EXPECT_NE(before.find(" Type \"Exit\" to Return to VuzOror II ! "), std::string::npos);
  EXPECT_NE(before.find("VUZOROR SOFTWARE WORKS"), std::string::npos);
  // After: the way back was on a presented screen for two seconds, then the screen is clear.
  const std::string in_line = "    Swapping " + count + " bytes, VuzOror II from Disk ...   ";
  bool returning_shown = false;
  for (const auto& frame : h.display.all) {
    std::string text;
    for (const auto& cell : frame) text += static_cast<char>(cell.ch);
    if (text.find(" Returning to VuzOror II ... ") != std::string::npos &&
        text.find(in_line) != std::string::npos) {
      returning_shown = true;
    }
  }
  EXPECT_TRUE(returning_shown);
  EXPECT_EQ(h.Row(10), std::string(80, ' '));

  // The cells of the first screen: B0h in 2Eh everywhere but the texts.
  test::Headless fresh;
  console::Console con(fresh.machine);
  ShellScreens(con, 0, 1234, false);
  EXPECT_EQ(fresh.Char(1, 1), 0xB0);
  EXPECT_EQ(fresh.Attr(1, 1), 0x2E);
  EXPECT_EQ(fresh.Attr(15, 40), 0x2E);
  EXPECT_EQ(fresh.Attr(10, 40), 0x2F);
  EXPECT_NE(fresh.Row(10).find("    Swapping 1234 bytes, VuzOror II to EMS ...    "),
            std::string::npos);
  EXPECT_EQ(fresh.machine.video.cursor_row(), 0);
  EXPECT_EQ(fresh.machine.video.cursor_col(), 0);
}

TEST_F(DosShellTest, OsShellFromTheMenuReportsAFailedStartAndComesBackToTheMenu) {
  shell.result = 8;
  midi::MidiDriver driver{h.machine};
  AppSettings settings = AppSettings::StartValues('C');
  files::PrinterOutput out{h.machine};
  h.Key(keys::kF9, 10);
  EXPECT_THROW(RunMainMenu(console, driver, settings, out), test::ScriptExhausted);
  EXPECT_EQ(shell.runs, 1);
  EXPECT_EQ(h.Text(1, 1, 11), "DOS error 8");
  EXPECT_EQ(h.Text(2, 1, 16), "press any key...");
  EXPECT_FALSE(fs::exists(SwapPath(h.drive_c.path())));
}

// Host memory figures of the tests' choosing.
class FakeFacts : public pc::HostFacts {
 public:
  explicit FakeFacts(uint64_t available) : available_(available) {}
  std::optional<pc::HostMemoryFigures> Memory() override {
    return pc::HostMemoryFigures{64ull << 20, available_};
  }
  bool FloatingPoint() override { return true; }

 private:
  uint64_t available_;
};

bool AnyFrameShows(const test::Headless& h, const std::string& text) {
  for (const auto& frame : h.display.all) {
    std::string row;
    for (const auto& cell : frame) row += static_cast<char>(cell.ch);
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(DosShellTest, TheImageGoesToExpandedMemoryWhenTheMachineHasPagesEnough) {
  struct Case {
    const char* name;
    uint64_t available;  // host memory still available: the EMS pages that are free
    bool ems_installed;
    bool to_ems;
  } cases[] = {
      {"EMS with pages to spare", 16ull << 20, true, true},
      {"EMS with exactly the pages the image needs", kImage, true, true},
      {"EMS with one page too few", kImage - pc::MachineFacts::kEmsPageBytes, true, false},
      {"a machine without an EMS manager", 16ull << 20, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFacts facts(c.available);
    h.machine.facts.SetHost(&facts);
    h.machine.facts.SetEmsInstalled(c.ems_installed);
    h.display.all.clear();
    h.display.keep_all = true;
    const uint32_t free_before = h.machine.ems.FreePages();
    bool file_during = false;
    uint32_t free_during = 0;
    std::string screen_during;
    shell.during = [&] {
      file_during = fs::exists(SwapPath(h.drive_c.path()));
      free_during = h.machine.ems.FreePages();
      screen_during = h.Screen();
    };
    ASSERT_EQ(RunDosShell(console, "/C C:\\command.com"), 0);
    EXPECT_EQ(file_during, !c.to_ems);
    const std::string count = std::to_string(kImage);
    const std::string out_line = c.to_ems
                                     ? "    Swapping " + count + " bytes, VuzOror II to EMS ...    "
                                     : "    Swapping " + count + " bytes, VuzOror II to Disk ...   ";
    EXPECT_NE(screen_during.find(out_line), std::string::npos) << screen_during;
    EXPECT_TRUE(AnyFrameShows(h, c.to_ems ? " bytes, VuzOror II from EMS ...    "
                                          : " bytes, VuzOror II from Disk ...   "));
    if (c.to_ems) {
      EXPECT_EQ(free_during, free_before - pc::ExpandedMemory::PagesFor(kImage));
    }
    // The pages are given back and the image is whole again.
    EXPECT_EQ(h.machine.ems.FreePages(), free_before);
    EXPECT_EQ(h.machine.programs.image(), original);
    EXPECT_FALSE(fs::exists(SwapPath(h.drive_c.path())));
    h.machine.facts.SetHost(nullptr);
    h.machine.facts.SetEmsInstalled(true);
  }
}

TEST_F(DosShellTest, PagesTakenMeanwhileFromExpandedMemoryDoNotSpoilTheSwap) {
  FakeFacts facts(16ull << 20);
  h.machine.facts.SetHost(&facts);
  // The shell's own programs take and fill pages of their own while it runs.
  shell.during = [&] {
    const auto other = h.machine.ems.Allocate(4);
    ASSERT_TRUE(other.has_value());
    const std::vector<uint8_t> junk(4 * pc::MachineFacts::kEmsPageBytes, 0x5A);
    EXPECT_TRUE(h.machine.ems.Write(*other, 0, junk.data(), junk.size()));
    EXPECT_FALSE(h.machine.ems.Write(*other, 1, junk.data(), junk.size()));  // beyond its pages
  };
  EXPECT_EQ(RunDosShell(console, "/C C:\\command.com"), 0);
  EXPECT_EQ(h.machine.programs.image(), original);
  h.machine.facts.SetHost(nullptr);
}

TEST_F(DosShellTest, TooLittleFreeHeapForTheFreeListGivesMinusOneAndRunsNothing) {
  struct Case {
    uint64_t available;
    int result;
  } cases[] = {
      {kFreeListBytes - 1, -1},
      {kFreeListBytes, 0},  // no EMS pages then, so the swap file serves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.available);
    FakeFacts facts(c.available);
    h.machine.facts.SetHost(&facts);
    shell.runs = 0;
    EXPECT_EQ(RunDosShell(console, "/C C:\\command.com"), c.result);
    EXPECT_EQ(shell.runs, c.result == 0 ? 1 : 0);
    EXPECT_FALSE(fs::exists(SwapPath(h.drive_c.path())));
    EXPECT_EQ(h.machine.programs.image(), original);
    h.machine.facts.SetHost(nullptr);
  }
  // The menu's line for it.
  ReportShellResult(console, -1);
  EXPECT_EQ(h.Text(1, 1, 38), "InSufficient Memory to store free list");
}

TEST_F(DosShellTest, TheSlashCParametersReachTheCommandProcessor) {
  struct Case {
    const char* parameters;
    const char* command;  // what the host's shell is asked to carry out; empty: interactive
    bool returning_screen;
  } cases[] = {
      {"/C C:\\command.com", "", true},
      {"/c  d:\\dos\\COMMAND.COM /E:512 ", "", true},
      {"/C echo READY > out.txt", "echo READY > out.txt", true},
      {" /C  dir /w", "dir /w", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    shell.commands.clear();
    h.display.all.clear();
    h.display.keep_all = true;
    EXPECT_EQ(RunDosShell(console, c.parameters), 0);
    ASSERT_EQ(shell.commands.size(), 1u);
    EXPECT_EQ(shell.commands[0], c.command);
    // "Returning" shows only after a command; without one the shell ends without it.
    EXPECT_EQ(AnyFrameShows(h, " Returning to VuzOror II ... "), c.returning_screen);
  }
}

}  // namespace
}  // namespace vz::shell
