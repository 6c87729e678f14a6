// The real binary on a pseudo-terminal: the file pickers reached from VuzOrorScan's "Quick
// Pick" and "Tree & Pick", and Log on Drive on a drive in memory and a drive inside C:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = 20'000;
const std::string kBinary = VZ_BINARY_DIR "/mox_ime";

// The binary with its own home folder as C: (with MOX_IME.CFG, so the menu comes straight
// after the splash) and the extra arguments given.
class Binary {
 public:
  // extra: more arguments, made once the home folder and its files exist.
  using Extra = std::function<std::vector<std::string>(const std::filesystem::path& home)>;
  explicit Binary(const Extra& extra = nullptr) {
    home_.Write("MOX_IME.CFG", "0330\r\n2\r\n");
    home_.Write("SONG.HEX", "F0 41 10 F7 \r\n");
    home_.Write("MIDI/SYSEX/DUMP.HEX", "F0 7E F7 \r\n");
    std::vector<std::string> args = {"--midi", "none", "--no-sound"};
    if (extra) {
      const std::vector<std::string> more = extra(home_.path());
      args.insert(args.end(), more.begin(), more.end());
    }
    runner_.emplace(kBinary, args, 25, 80,
                    std::map<std::string, std::string>{{"TERM", "xterm-256color"},
                                                       {"XDG_STATE_HOME", state_.path().string()},
                                                       {"HOME", home_.path().string()},
                                                       {"MOX_IME_MIDI", ""},
                                                       {"MOX_IME_PRINTER", ""},
                                                       {"NO_COLOR", ""}},
                    home_.path().string());
  }
  PtyRunner& run() { return *runner_; }
  const TempDir& home() const { return home_; }

  bool RowHas(int row0, const std::string& text) const {
    return runner_->screen().Row(row0).find(text) != std::string::npos;
  }
  bool ScreenHas(const std::string& text) const {
    return runner_->screen().Screen().find(text) != std::string::npos;
  }
  // Waits for text anywhere on the screen.
  bool WaitText(const std::string& text) {
    return runner_->WaitFor([&] { return ScreenHas(text); }, kDeadlineMs);
  }
  void ToMenu() {
    ASSERT_TRUE(WaitText("PRESS KEY OR MOUSE BUTTON")) << runner_->screen().Screen();
    runner_->Send("x");
    ASSERT_TRUE(WaitText(" HOT KEYS ")) << runner_->screen().Screen();
  }
  // Back on the menu after a command its submenu stands open again: Esc closes it.
  void CloseSubmenu() {
    runner_->Send("\x1b");
    runner_->WaitFor([] { return false; }, 500);
  }

 private:
  TempDir state_;
  TempDir home_;
  std::optional<PtyRunner> runner_;
};

constexpr const char* kEnter = "\r";
constexpr const char* kEsc = "\x1b";
constexpr const char* kDown = "\x1b[B";

TEST(PickersEndToEnd, QuickPickChoosesAFileForTheViewer) {
  Binary b;
  b.ToMenu();
  b.run().Send("mvq");  // Midi Options > VuzOrorScan > Quick Pick
  ASSERT_TRUE(b.WaitText(" C:\\*.* ")) << b.run().screen().Screen();
  EXPECT_TRUE(b.ScreenHas("MIDI")) << b.run().screen().Screen();
  b.run().Send("S");  // jumps to SONG.HEX
  b.run().Send(kEnter);
  ASSERT_TRUE(b.WaitText("C:\\SONG.HEX")) << b.run().screen().Screen();
  ASSERT_TRUE(b.WaitText("Total Bytes:")) << b.run().screen().Screen();
  b.run().Send(kEsc);
  ASSERT_TRUE(b.WaitText("FILE: C:\\SONG.HEX")) << b.run().screen().Screen();
  // The runner ends the program: after the viewer the menu does not take keys yet (a known
  // fault of the viewer's return, not of the pickers).
}

TEST(PickersEndToEnd, TreePickGathersTheDriveThenListsTheChosenFolder) {
  Binary b;
  b.ToMenu();
  b.run().Send("mvt");  // Midi Options > VuzOrorScan > Tree & Pick
  ASSERT_TRUE(b.WaitText(" Drive: C ")) << b.run().screen().Screen();
  // The tree: C:\, MIDI, SYSEX. Choose SYSEX, then DUMP.HEX after "..".
  b.run().Send(kDown);
  b.run().Send(kDown);
  b.run().Send(kEnter);
  ASSERT_TRUE(b.WaitText(" C:\\MIDI\\SYSEX\\*.* ")) << b.run().screen().Screen();
  b.run().Send(kDown);
  b.run().Send(kEnter);
  ASSERT_TRUE(b.WaitText("Total Bytes:")) << b.run().screen().Screen();
  b.run().Send(kEsc);
  ASSERT_TRUE(b.WaitText("FILE: C:\\MIDI\\SYSEX\\DUMP.HEX")) << b.run().screen().Screen();
  // The runner ends the program (see above).
}

TEST(PickersEndToEnd, EnterPathWithAMissingNameFallsBackToTheTree) {
  Binary b;
  b.ToMenu();
  b.run().Send("bse");  // BulkDump > Send Bulk Data > Enter Path/File
  ASSERT_TRUE(b.WaitText(" Send File:")) << b.run().screen().Screen();
  b.run().Send("C:\\NOPE.HEX\r");
  // "File Not Found !" stands only until the tree clears the screen; the tree follows.
  ASSERT_TRUE(b.WaitText(" Drive: C ")) << b.run().screen().Screen();
  // The tree, then the root's list; its last entry is SONG.HEX.
  b.run().Send(kEnter);
  ASSERT_TRUE(b.WaitText(" C:\\*.* ")) << b.run().screen().Screen();
  b.run().Send("\x1b[F");  // End
  b.run().Send(kEnter);
  ASSERT_TRUE(b.WaitText("FILE: C:\\SONG.HEX")) << b.run().screen().Screen();
  // The runner ends the program.
}

TEST(PickersEndToEnd, LogOnDriveShowsARamDiskAndANestedDriveAndChangesDrive) {
  // /dev/shm is the memory file system every Linux machine has.
  std::error_code ec;
  const std::filesystem::path shm =
      std::filesystem::path("/dev/shm") / ("vz_e2e_" + std::to_string(getpid()));
  std::filesystem::create_directories(shm, ec);
  if (ec) GTEST_SKIP() << "no /dev/shm";
  struct Cleanup {
    std::filesystem::path p;
    ~Cleanup() {
      std::error_code e;
      std::filesystem::remove_all(p, e);
    }
  } cleanup{shm};
  Binary b([&](const std::filesystem::path& home) {
    return std::vector<std::string>{"--drive", "D=" + shm.string(), "--drive",
                                    "S=" + (home / "MIDI").string()};
  });
  b.ToMenu();
  b.run().Send("ol");  // OS Options > Log on Drive
  ASSERT_TRUE(b.WaitText(" Enter New Drive, press letter to select... "))
      << b.run().screen().Screen();
  const auto& screen = b.run().screen();
  EXPECT_TRUE(b.RowHas(5 + ('C' - 'A'), "C   ◄─ Drive HardDisk in use")) << screen.Screen();
  EXPECT_TRUE(b.RowHas(5 + ('D' - 'A'), "D   ◄─ Drive Ram Disk in use")) << screen.Screen();
  EXPECT_TRUE(b.RowHas(5 + ('S' - 'A'), "S   ◄─ Drive Logical drive assigned use"))
      << screen.Screen();
  EXPECT_FALSE(b.RowHas(5 + ('E' - 'A'), "Drive")) << screen.Screen();
  b.run().Send("d");
  ASSERT_TRUE(b.WaitText("FILE: D:\\")) << b.run().screen().Screen();
  // The picker now lists the new drive.
  b.CloseSubmenu();
  b.run().Send("mvq");
  ASSERT_TRUE(b.WaitText(" D:\\*.* ")) << b.run().screen().Screen();
  // The runner ends the program.
}

// Every command that takes a file from a picker, in each of its three menu flavours: the
// chosen file (C:\SONG.HEX) reaches the command. "Enter Path/File" of the commands that fall
// back to the tree on a missing name gets a missing one, so the tree and the list run there
// too; the others get the name typed.
TEST(PickersEndToEnd, EveryPickingCommandGetsThePickedFileInEachFlavour) {
  enum class Flavour { kTree, kQuick, kEnterFallback, kEnterTyped };
  enum class Check { kScreen, kPrinted };
  struct Case {
    const char* name;
    const char* menu;  // the menu keys up to the flavour's letter
    Flavour flavour;
    Check check;
    const char* shows;  // what the command shows once it has the file
  };
  const char* kSongText = "F0 41 10 F7";
  const Case cases[] = {
      {"View File, Tree & Pick", "ovt", Flavour::kTree, Check::kScreen, kSongText},
      {"View File, Quick Pick", "ovq", Flavour::kQuick, Check::kScreen, kSongText},
      {"View File, Enter Path/File", "ove", Flavour::kEnterFallback, Check::kScreen, kSongText},
      {"Text Editor, Tree & Pick", "ott", Flavour::kTree, Check::kScreen, kSongText},
      {"Text Editor, Quick Pick", "otq", Flavour::kQuick, Check::kScreen, kSongText},
      {"Text Editor, Enter Path/File", "ote", Flavour::kEnterFallback, Check::kScreen, kSongText},
      {"Copy File, Tree & Pick", "oct", Flavour::kTree, Check::kScreen, "C:\\SONG.HEX"},
      {"Copy File, Quick Pick", "ocq", Flavour::kQuick, Check::kScreen, "C:\\SONG.HEX"},
      {"Copy File, Enter Path/Name", "oce", Flavour::kEnterTyped, Check::kScreen,
       " Destination File Name: "},
      {"Delete File, Tree & Pick", "odt", Flavour::kTree, Check::kScreen, "C:\\SONG.HEX"},
      {"Delete File, Quick Pick", "odq", Flavour::kQuick, Check::kScreen, "C:\\SONG.HEX"},
      {"Delete File, Enter Path/Name", "ode", Flavour::kEnterTyped, Check::kScreen,
       " Erase C:\\SONG.HEX  (Y/N) ? "},
      {"Rename File, Tree & Pick", "ort", Flavour::kTree, Check::kScreen, "C:\\SONG.HEX"},
      {"Rename File, Quick Pick", "orq", Flavour::kQuick, Check::kScreen, "C:\\SONG.HEX"},
      {"Rename File, Enter Path/Name", "ore", Flavour::kEnterTyped, Check::kScreen,
       " New File Name: "},
      {"File to print, Tree & Pick", "pft", Flavour::kTree, Check::kPrinted, kSongText},
      {"File to print, Quick Pick", "pfq", Flavour::kQuick, Check::kPrinted, kSongText},
      {"File to print, Enter Path/File", "pfe", Flavour::kEnterFallback, Check::kPrinted,
       kSongText},
      {"Send Bulk Data, Tree & Pick", "bst", Flavour::kTree, Check::kScreen,
       "FILE: C:\\SONG.HEX"},
      {"Send Bulk Data, Quick Pick", "bsq", Flavour::kQuick, Check::kScreen,
       "FILE: C:\\SONG.HEX"},
      {"Send Bulk Data, Enter Path/File", "bse", Flavour::kEnterFallback, Check::kScreen,
       "FILE: C:\\SONG.HEX"},
      {"Compare File, Tree & Pick", "mct", Flavour::kTree, Check::kScreen, "C:\\SONG.HEX"},
      {"Compare File, Quick Pick", "mcq", Flavour::kQuick, Check::kScreen, "C:\\SONG.HEX"},
      {"Compare File, Enter Path/File", "mce", Flavour::kEnterTyped, Check::kScreen,
       " Second File:"},
      {"VuzOrorScan, Tree & Pick", "mvt", Flavour::kTree, Check::kScreen, "Total Bytes:"},
      {"VuzOrorScan, Quick Pick", "mvq", Flavour::kQuick, Check::kScreen, "Total Bytes:"},
      {"VuzOrorScan, Enter Path/File", "mve", Flavour::kEnterTyped, Check::kScreen,
       "Total Bytes:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path printed;
    Binary b([&](const std::filesystem::path& home) {
      printed = home / "LPT1.OUT";
      return std::vector<std::string>{"--printer", "file:" + printed.string()};
    });
    b.ToMenu();
    b.run().Send(c.menu);
    const auto list_and_choose = [&] {
      ASSERT_TRUE(b.WaitText(" C:\\*.* ")) << b.run().screen().Screen();
      b.run().Send("S");  // jumps to SONG.HEX
      b.run().Send(kEnter);
    };
    switch (c.flavour) {
      case Flavour::kTree:
        ASSERT_TRUE(b.WaitText(" Drive: C ")) << b.run().screen().Screen();
        b.run().Send(kEnter);  // the root
        list_and_choose();
        break;
      case Flavour::kQuick:
        list_and_choose();
        break;
      case Flavour::kEnterFallback:
        b.run().WaitFor([] { return false; }, 300);
        b.run().Send("C:\\NOPE.HEX\r");
        ASSERT_TRUE(b.WaitText(" Drive: C ")) << b.run().screen().Screen();
        b.run().Send(kEnter);
        list_and_choose();
        break;
      case Flavour::kEnterTyped:
        b.run().WaitFor([] { return false; }, 300);
        b.run().Send("C:\\SONG.HEX\r");
        break;
    }
    if (c.check == Check::kPrinted) {
      EXPECT_TRUE(b.run().WaitFor(
          [&] {
            std::error_code ec;
            if (!std::filesystem::exists(printed, ec)) return false;
            return b.home().Read("LPT1.OUT").find(c.shows) != std::string::npos;
          },
          kDeadlineMs))
          << b.run().screen().Screen();
    } else {
      EXPECT_TRUE(b.WaitText(c.shows)) << b.run().screen().Screen();
    }
    // The runner ends the program.
  }
}

}  // namespace
}  // namespace vz::test
