// The start-up on the headless machine: the configuration dialog and its exits, the file's
// parse rules end to end, the card's open and its failure lines, the start-up drive, and the
// quit sequence.
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/mpu401.h"
#include "pc/pic.h"
#include "shell/program.h"
#include "shell/quit_sequence.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::shell {
namespace {

constexpr unsigned kBeepHz = 4000;

class StartupTest : public ::testing::Test {
 protected:
  // Keys come one after another, 10 ms apart, so that a flush takes only those before it.
  void Press(uint16_t key) {
    next_ms_ += 10;
    h.Key(key, next_ms_);
  }
  void Type(const std::string& text) {
    for (const char c : text) Press(pc::keys::ForChar(c));
  }
  void ClickLater(int row, int col) {
    next_ms_ += 10;
    const uint64_t at = 1'000'000 + next_ms_ * 1000;  // the fake clock starts at 1 s
    h.input.Add({test::ScriptStep::Kind::kMove, 0, row - 1, col - 1, 0, at});
    h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, pc::buttons::kLeft, at});
    h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, 0, at + 1000});
  }
  void PlugCard(uint16_t base = 0x330, int irq = 2) { card.emplace(h.machine, &link, base, irq); }
  std::optional<StartupStop> Start(const std::string& link_note = {}) {
    return RunStartup(console, driver, settings, link_note);
  }
  // Expects text centred on row in attr.
  void ExpectCentred(int row, const std::string& text, uint8_t attr) {
    const int col = 41 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(h.Text(row, col, static_cast<int>(text.size())), text) << h.Screen();
    EXPECT_EQ(h.Attr(row, col), attr) << "row " << row;
    EXPECT_EQ(h.Attr(row, col + static_cast<int>(text.size()) - 1), attr) << "row " << row;
  }
  // What the terminal was last given to show, 1-based.
  std::string Presented(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) {
      out += static_cast<char>(h.display.last[static_cast<size_t>((row - 1) * 80 + c - 1)].ch);
    }
    return out;
  }
  bool FileOnC(const std::string& name) const {
    return std::filesystem::exists(h.drive_c.path() / name);
  }

  test::Headless h;
  test::FakeMidiLink link{&h.clock};
  std::optional<pc::Mpu401> card;
  console::Console console{h.machine};
  midi::MidiDriver driver{h.machine};  // after the card: it goes first
  AppSettings settings;

 private:
  uint64_t next_ms_ = 0;
};

// --- The dialog, stage by stage: each case stops where the program waits for more input.

struct Shown {
  int row;
  std::string text;
  uint8_t attr;
};

struct DialogStage {
  const char* name;
  std::vector<uint16_t> keys_after_splash;
  std::vector<Shown> centred;
  std::vector<int> blank_rows;
};

class DialogStages : public StartupTest, public ::testing::WithParamInterface<DialogStage> {};

TEST_P(DialogStages, ShowTheirTexts) {
  Press(pc::keys::kEnter);  // ends the splash
  for (const uint16_t key : GetParam().keys_after_splash) Press(key);
  EXPECT_THROW(Start(), test::ScriptExhausted);
  for (const auto& s : GetParam().centred) ExpectCentred(s.row, s.text, s.attr);
  for (const int row : GetParam().blank_rows) {
    EXPECT_EQ(h.Row(row).find_first_not_of(std::string(" \0", 2)), std::string::npos)
        << "row " << row << " not blank:\n"
        << h.Screen();
  }
  EXPECT_FALSE(FileOnC("MOX_IME.CFG"));
}

const DialogStage kDialogStages[] = {
    {"NotFound",
     {},
     {{10, " MIDI card configuration file C:\\MOX_IME.CFG not found ! ", 0x4F},
      {12, " Press any key ", 0x07}},
     {1, 2, 3, 23, 24, 25}},
    {"AddressPrompt",
     {'x'},
     {{23, "        You must enter midi address and irq in order to use midi.       ", 0x2F},
      {24, "            The defaults (address 330h and irq 2) are common.           ", 0x2E},
      {25, " Refer to your midi card manual for your settings.  DON'T EXPERIMENT !  ", 0x2E}},
     {10}},
    {"IrqPrompt", {'x', pc::keys::kEnter}, {{14, " ADDR: 0330", 0x0F}}, {10, 15, 17}},
    {"SaveQuestion",
     {'x', pc::keys::kEnter, pc::keys::kEnter},
     {{14, " ADDR: 0330", 0x0F},
      {15, "IRQ: 2", 0x0F},
      {17, " Save C:\\MOX_IME.CFG  (Y/N)? ", 0x4E}},
     {12}},
    {"OtherKeysAtTheQuestion",
     {'x', pc::keys::kEnter, pc::keys::kEnter, 'q', pc::keys::kEsc, pc::keys::kEnter},
     {{17, " Save C:\\MOX_IME.CFG  (Y/N)? ", 0x4E}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DialogStages, ::testing::ValuesIn(kDialogStages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, TheAddressPromptProposes0330) {
  Press(pc::keys::kEnter);
  Press('x');
  EXPECT_THROW(Start(), test::ScriptExhausted);
  EXPECT_EQ(h.Text(12, 1, 30), " Enter Midi Card Address: 0330");
  EXPECT_EQ(h.Attr(12, 1), 0x40);
}

TEST_F(StartupTest, TheIrqPromptProposesTwo) {
  Press(pc::keys::kEnter);
  Press('x');
  Press(pc::keys::kEnter);
  EXPECT_THROW(Start(), test::ScriptExhausted);
  EXPECT_EQ(h.Text(12, 1, 27), "     Enter Midi Card IRQ: 2");
}

TEST_F(StartupTest, EnterEnterNoRunsWithTheDefaultsAndWritesNothing) {
  PlugCard();
  Press(pc::keys::kEnter);
  Press('x');
  Press(pc::keys::kEnter);
  Press(pc::keys::kEnter);
  Press('n');
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(settings.MidiAddress, 0x330);
  EXPECT_EQ(settings.MidiIrq, 2);
  EXPECT_EQ(settings.AddressText, "0330");
  EXPECT_EQ(settings.IrqText, "2");
  EXPECT_TRUE(settings.MidiAvailable);
  EXPECT_TRUE(driver.is_open());
  EXPECT_FALSE(FileOnC("MOX_IME.CFG"));
  EXPECT_TRUE(h.input.Exhausted());
}

struct SaveCase {
  const char* name;
  std::string address_typed, irq_typed;
  std::string file;
};

class SaveCases : public StartupTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveCases, YesWritesExactlyWhatWasTyped) {
  Press(pc::keys::kEnter);
  Press('x');
  Type(GetParam().address_typed);
  Press(pc::keys::kEnter);
  Type(GetParam().irq_typed);
  Press(pc::keys::kEnter);
  Press('y');
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), GetParam().file);

  // The next run reads it without a dialog.
  test::Headless again;
  std::filesystem::copy_file(h.drive_c.path() / "MOX_IME.CFG",
                             again.drive_c.path() / "MOX_IME.CFG");
  again.Key(pc::keys::kEnter, 10);
  console::Console console2(again.machine);
  midi::MidiDriver driver2(again.machine);
  AppSettings settings2;
  EXPECT_EQ(RunStartup(console2, driver2, settings2), std::nullopt);
  EXPECT_EQ(settings2.AddressText, GetParam().file.substr(0, GetParam().file.find('\r')));
}

const SaveCase kSaveCases[] = {
    {"Defaults", "", "", "0330\r\n2\r\n"},
    {"Typed", "300", "5", "300\r\n5\r\n"},
    {"LowerCaseIsUpperCased", "33a", "3", "33A\r\n3\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SaveCases, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AMouseClickAtPressAnyKeyDoesNotGoOn) {
  Press(pc::keys::kEnter);
  ClickLater(12, 40);
  EXPECT_THROW(Start(), test::ScriptExhausted);
  ExpectCentred(12, " Press any key ", 0x07);
  EXPECT_EQ(h.Text(23, 10, 10), std::string(10, ' '));  // no help lines yet
}

TEST_F(StartupTest, AKeyAfterAClickGoesOnAndTheClickIsDiscarded) {
  Press(pc::keys::kEnter);
  ClickLater(12, 40);
  Press('x');
  EXPECT_THROW(Start(), test::ScriptExhausted);
  EXPECT_NE(h.Row(23).find("You must enter midi address"), std::string::npos) << h.Screen();
  EXPECT_FALSE(h.machine.PressWaiting());
}

TEST_F(StartupTest, ABadTypedAddressStopsAtOnce) {
  Press(pc::keys::kEnter);
  Press('x');
  Type("3G");
  Press(pc::keys::kEnter);
  const auto stop = Start();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->exit_code, kConfigStopExitCode);
  EXPECT_NE(stop->note.find("\"3G\""), std::string::npos) << stop->note;
  EXPECT_FALSE(driver.is_open());
  EXPECT_FALSE(FileOnC("MOX_IME.CFG"));
}

TEST_F(StartupTest, ABadTypedIrqStopsAtOnce) {
  Press(pc::keys::kEnter);
  Press('x');
  Press(pc::keys::kEnter);
  Type("A");
  Press(pc::keys::kEnter);
  const auto stop = Start();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->exit_code, kConfigStopExitCode);
  ExpectCentred(14, " ADDR: 0330", 0x0F);  // the screen keeps what it shows
  EXPECT_FALSE(FileOnC("MOX_IME.CFG"));
}

TEST_F(StartupTest, AFileThatCannotBeCreatedStopsWithItsMessage) {
  // The new text is written beside MOX_IME.CFG first; a folder in that place stops it.
  std::filesystem::create_directory(h.drive_c.path() / "MOX_IME.$$$");
  Press(pc::keys::kEnter);
  Press('x');
  Press(pc::keys::kEnter);
  Press(pc::keys::kEnter);
  Press('Y');
  const auto stop = Start();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->exit_code, kConfigStopExitCode);
  ExpectCentred(7, " Error creating C:\\MOX_IME.CFG ... ", 0x4E);
  // The message reaches the terminal before the program ends, where it was written.
  const std::string text = " Error creating C:\\MOX_IME.CFG ... ";
  EXPECT_EQ(Presented(7, 41 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size())),
            text);
  EXPECT_FALSE(driver.is_open());
}

TEST_F(StartupTest, ANameThatIsNotAFileIsRefusedWithAMessage) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "pipe" : "folder");
    const auto path = h.drive_c.path() / "MOX_IME.CFG";
    std::filesystem::remove_all(path);
    if (fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(path);
    }
    Press(pc::keys::kEnter);
    const auto stop = Start();  // a pipe would hang the open
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->exit_code, kConfigStopExitCode);
    EXPECT_NE(stop->note.find("not a regular file"), std::string::npos) << stop->note;
    const std::string text = " C:\\MOX_IME.CFG is not a file ! ";
    EXPECT_EQ(Presented(10, 41 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size())),
              text);
    EXPECT_FALSE(driver.is_open());
  }
}

// An empty file, or one cut before its first line ended, is what a save that stopped part
// way leaves: it reads as no file, and the dialog runs and replaces it.
TEST_F(StartupTest, AnEmptyOrCutFileRunsTheDialog) {
  for (const std::string bytes : {"", "03", "\x1A"}) {
    SCOPED_TRACE(bytes);
    h.drive_c.Write("MOX_IME.CFG", bytes);
    Press(pc::keys::kEnter);
    Press('x');
    Press(pc::keys::kEnter);
    Press(pc::keys::kEnter);
    Press('y');
    EXPECT_EQ(Start(), std::nullopt);
    EXPECT_EQ(h.drive_c.Read("MOX_IME.CFG"), "0330\r\n2\r\n");
    EXPECT_FALSE(FileOnC("MOX_IME.$$$"));
  }
}

// --- The file's texts.

struct BadFile {
  const char* name;
  std::string bytes;
};

class BadFiles : public StartupTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, StopAtOnceWithTheConfigurationExitCode) {
  PlugCard();
  h.drive_c.Write("MOX_IME.CFG", GetParam().bytes);
  Press(pc::keys::kEnter);
  const auto stop = Start();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->exit_code, kConfigStopExitCode);
  EXPECT_FALSE(stop->note.empty());
  EXPECT_FALSE(driver.is_open());
  EXPECT_FALSE(settings.MidiAvailable);
  // No dialog, no open of the card.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(h.Row(row).find("MOX_IME.CFG"), std::string::npos) << h.Screen();
    EXPECT_EQ(h.Row(row).find("Checking"), std::string::npos) << h.Screen();
  }
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 0);
}

const BadFile kBadFiles[] = {
    {"LeadingBlank", " 330\r\n2\r\n"},
    {"EmptyFirstLine", "\r\n2\r\n"},
    {"NonHexCharacter", "33G\r\n2\r\n"},
    {"HexPrefix", "$330\r\n2\r\n"},
    {"AddressBeyond16Bits", "10330\r\n2\r\n"},
    {"MissingIrqLine", "0330\r\n"},
    {"IrqNotDecimal", "0330\r\nA\r\n"},
    {"IrqWithTab", "0330\r\n\t2\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoodFile {
  const char* name;
  std::string bytes;
  uint16_t address;
  int irq;
};

class GoodFiles : public StartupTest, public ::testing::WithParamInterface<GoodFile> {};

TEST_P(GoodFiles, OpenTheCardWhereTheySay) {
  PlugCard(GetParam().address, GetParam().irq);
  h.drive_c.Write("MOX_IME.CFG", GetParam().bytes);
  Press(pc::keys::kEnter);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(settings.MidiAddress, GetParam().address);
  EXPECT_EQ(settings.MidiIrq, GetParam().irq);
  EXPECT_TRUE(settings.MidiAvailable);
  EXPECT_TRUE(driver.is_open());
  EXPECT_EQ(driver.data_port(), GetParam().address);
  EXPECT_EQ(h.Text(1, 1, 32), "Checking/Opening MIDI card . . .");
  EXPECT_EQ(h.Row(2).find("ERROR"), std::string::npos) << h.Screen();
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 0);
  EXPECT_TRUE(h.machine.video.blink());
}

const GoodFile kGoodFiles[] = {
    {"Plain", "0330\r\n2\r\n", 0x330, 2},
    {"TrailingBlanksAndLeadingBlanksOfTheIrq", "330  \r\n  2\r\n", 0x330, 2},
    {"IrqBetweenBlanks", "300\r\n 5 \r\n", 0x300, 5},
    {"LowerCase", "33a\r\n7\r\n", 0x33A, 7},
    {"NoFinalLineEnd", "0320\r\n3", 0x320, 3},
    {"LfLines", "0330\n2\n", 0x330, 2},
    {"CrLines", "0300\r5\r", 0x300, 5},
    {"MixedLines", "0320\n3\r\n", 0x320, 3},
    {"LaterLinesIgnored", "0330\r\n2\r\nanything\r\n", 0x330, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, GoodFiles, ::testing::ValuesIn(kGoodFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The card that does not open.

TEST_F(StartupTest, WithoutACardTheFailureLinesShowAndMidiIsOff) {
  h.drive_c.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  Press(pc::keys::kEnter);
  const uint64_t before_us = h.clock.NowUs();
  EXPECT_EQ(Start("MIDI link \"jack\": no server"), std::nullopt);
  EXPECT_EQ(h.Row(1).substr(0, 32), "Checking/Opening MIDI card . . .");
  EXPECT_EQ(h.Row(2).substr(0, 39), "ERROR OPENING MIDI... ADDR: 0330 IRQ: 2");
  EXPECT_EQ(h.Row(3).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(h.Row(4).substr(0, 27), " MIDI CARD CAN'T BE USED...");
  EXPECT_EQ(h.Row(5).substr(0, 31), "  (MIDI link \"jack\": no server)");
  EXPECT_EQ(settings.MidiAddress, 0);
  EXPECT_EQ(settings.MidiIrq, 0);
  EXPECT_FALSE(settings.MidiAvailable);
  EXPECT_FALSE(driver.is_open());
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 10);
  EXPECT_GE(h.clock.NowUs() - before_us, 1'000'000u);  // the pause
  EXPECT_TRUE(h.machine.video.blink());
  EXPECT_EQ(h.machine.pic.mask(), pc::Pic::kStartMask);
}

TEST_F(StartupTest, ACardElsewhereFailsWithTheConfiguredFigures) {
  PlugCard(0x330, 2);
  h.drive_c.Write("MOX_IME.CFG", "300\r\n5\r\n");
  Press(pc::keys::kEnter);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(h.Row(2).substr(0, 39), "ERROR OPENING MIDI... ADDR: 0300 IRQ: 5");
  EXPECT_EQ(h.Row(5).find_first_not_of(' '), std::string::npos);  // no link note given
  EXPECT_EQ(settings.MidiAddress, 0);
  EXPECT_EQ(settings.MidiIrq, 0);
  EXPECT_FALSE(settings.MidiAvailable);
}

TEST_F(StartupTest, AnIrqBeyondSevenFailsTheOpen) {
  PlugCard();
  h.drive_c.Write("MOX_IME.CFG", "0330\r\n10\r\n");
  Press(pc::keys::kEnter);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(h.Row(2).substr(0, 40), "ERROR OPENING MIDI... ADDR: 0330 IRQ: 10");
  EXPECT_FALSE(settings.MidiAvailable);
}

// --- The start-up drive and the start values.

TEST_F(StartupTest, StartValuesOnDriveC) {
  PlugCard();
  h.drive_c.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  settings.ByteDelay = 99;  // left over from nowhere: start-up sets every field
  settings.PrintHeading = "old";
  Press(pc::keys::kEnter);
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(settings.LoggedDrive, 'C');
  EXPECT_EQ(settings.CurrentFile, "C:\\");
  EXPECT_EQ(settings.NewFileName, "C:\\MOXNEW.HEX");
  EXPECT_EQ(settings.NewDirName, "C:\\MOXNEWDIR");
  EXPECT_EQ(settings.PrintFile, "");
  EXPECT_EQ(settings.PrintHeading, "");
  EXPECT_EQ(settings.ByteDelay, 0);
  EXPECT_EQ(settings.F7Delay, 0);
}

TEST_F(StartupTest, StartedFromDriveDItLooksForDsFile) {
  test::TempDir drive_d;
  ASSERT_EQ(h.machine.dos.Mount('D', drive_d.path()), pc::DosError::kNone);
  h.machine.dos.SetCurrentDrive('D');
  h.drive_c.Write("MOX_IME.CFG", "0330\r\n2\r\n");  // C:'s file is not looked at
  Press(pc::keys::kEnter);
  EXPECT_THROW(Start(), test::ScriptExhausted);
  ExpectCentred(10, " MIDI card configuration file D:\\MOX_IME.CFG not found ! ", 0x4F);
  EXPECT_EQ(settings.LoggedDrive, 'D');
  EXPECT_EQ(settings.CurrentFile, "D:\\");
  EXPECT_EQ(settings.NewFileName, "D:\\MOXNEW.HEX");
  EXPECT_EQ(settings.NewDirName, "D:\\MOXNEWDIR");
}

TEST_F(StartupTest, StartedFromDriveDItReadsAndSavesThere) {
  test::TempDir drive_d;
  ASSERT_EQ(h.machine.dos.Mount('D', drive_d.path()), pc::DosError::kNone);
  h.machine.dos.SetCurrentDrive('D');
  Press(pc::keys::kEnter);
  Press('x');
  Press(pc::keys::kEnter);
  Press(pc::keys::kEnter);
  Press('y');
  EXPECT_EQ(Start(), std::nullopt);
  EXPECT_EQ(drive_d.Read("MOX_IME.CFG"), "0330\r\n2\r\n");
  EXPECT_FALSE(FileOnC("MOX_IME.CFG"));
}

// --- The whole program until the main menu takes over, and the quit sequence.

TEST_F(StartupTest, QuittingAfterStartUpClosesTheCardAndLeavesAPlainScreen) {
  PlugCard();
  h.drive_c.Write("MOX_IME.CFG", "0330\r\n2\r\n");
  h.Key(pc::keys::kEnter, 10).Key(pc::keys::kEsc, 3000);
  EXPECT_EQ(RunProgram(h.machine), 0);
  EXPECT_TRUE(h.input.Exhausted());
  EXPECT_EQ(h.machine.pic.mask(), pc::Pic::kStartMask);  // the card's IRQ masked again
  EXPECT_FALSE(card->uart_mode());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(h.Char(row, col), ' ') << row << "," << col;
      ASSERT_EQ(h.Attr(row, col), 0x07) << row << "," << col;
    }
  }
  EXPECT_TRUE(h.machine.video.cursor_visible());
  EXPECT_FALSE(h.machine.mouse.visible());
}

TEST_F(StartupTest, AStopEndsTheProgramWithItsNote) {
  h.drive_c.Write("MOX_IME.CFG", " 330\r\n2\r\n");
  h.Key(pc::keys::kEnter, 10);
  ProgramNotes notes;
  EXPECT_EQ(RunProgram(h.machine, &notes), kConfigStopExitCode);
  EXPECT_NE(notes.stop.find("C:\\MOX_IME.CFG"), std::string::npos) << notes.stop;
  EXPECT_NE(notes.stop.find("\" 330\""), std::string::npos) << notes.stop;
}

TEST_F(StartupTest, QuitLeavesTheTallModeForTwentyFiveLines) {
  console.screen().SetFont8x8(true);
  ASSERT_EQ(h.machine.video.rows(), 50);
  console.screen().Fill(1, 1, 80 * 50, 'x', 0x4E);
  PlugCard();
  ASSERT_EQ(driver.MidiOpen(0x330, 2), 1);
  EXPECT_EQ(RunQuitSequence(console, driver), 0);
  EXPECT_EQ(h.machine.video.rows(), 25);
  EXPECT_FALSE(driver.is_open());
  EXPECT_EQ(h.Row(25), std::string(80, ' '));
  EXPECT_EQ(h.Attr(25, 80), 0x07);
}

}  // namespace
}  // namespace vz::shell
