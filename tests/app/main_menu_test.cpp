// The main menu on the headless machine: the tree on the screen, pick letters and arrows, hot
// keys with submenus open, F1's chart over the menu, the item the bar opens on after each
// kind of command, the prompts of the file commands, the not-found fallback, and quitting.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/mpu401.h"
#include "scan/hex_bin_chart.h"
#include "shell/main_menu_commands.h"
#include "shell/main_screen.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"
#include "support/recording_printer.h"

namespace vz::shell {
namespace {

namespace keys = pc::keys;
using toolkit::FrameStyle;
using toolkit::Rect;
namespace frames = toolkit::frames;

constexpr uint8_t kSelected = 0x70;  // the highlighted item
constexpr unsigned kBeepHz = 4000;

// A command processor that starts and ends at once.
class QuietShell : public pc::ChildRunner {
 public:
  int RunCommandProcessor(const std::filesystem::path&, const std::string&) override {
    return 0;
  }
};

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    h.machine.lpt.Connect(&printer);
    h.machine.programs.SetHost(&quiet_shell);
    settings = AppSettings::StartValues('C');
  }
  // Keys arrive 10 ms apart, so a flush of the keyboard takes only those before it.
  void Press(uint16_t key) {
    next_ms_ += 10;
    h.Key(key, next_ms_);
  }
  void Press(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) Press(k);
  }
  // A left click at (row, col), 10 ms after the last step.
  void Click(int row, int col) {
    next_ms_ += 10;
    const uint64_t at = h.clock.NowUs() + next_ms_ * 1000;
    h.input.Add({test::ScriptStep::Kind::kMove, 0, row - 1, col - 1, 0, at});
    h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, pc::buttons::kLeft, at});
    h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, 0, at + 1000});
  }
  void Type(const std::string& text) {
    for (char c : text) Press(keys::ForChar(c));
  }
  int Run() { return RunMainMenu(console, driver, settings, out); }
  // Runs the menu until it waits for a key the script does not have.
  void RunUntilScriptEnds() {
    EXPECT_THROW(Run(), test::ScriptExhausted);
    ASSERT_TRUE(h.input.Exhausted());
  }
  bool RowHas(int row, const std::string& text) const {
    return h.Row(row).find(text) != std::string::npos;
  }

  test::Headless h;
  QuietShell quiet_shell;
  test::RecordingPrinter printer;
  console::Console console{h.machine};
  midi::MidiDriver driver{h.machine};
  AppSettings settings;
  files::PrinterOutput out{h.machine};

 private:
  uint64_t next_ms_ = 0;
};

void ExpectFrame(const test::Headless& h, const Rect& f, const FrameStyle& style) {
  EXPECT_EQ(h.Char(f.top, f.left), style.upper_left());
  EXPECT_EQ(h.Char(f.top, f.right), style.upper_right());
  EXPECT_EQ(h.Char(f.bottom, f.left), style.lower_left());
  EXPECT_EQ(h.Char(f.bottom, f.right), style.lower_right());
  EXPECT_EQ(h.Char(f.top + 1, f.left), style.left());
  EXPECT_EQ(h.Char(f.top + 1, f.right), style.right());
}

// --- The tree on the screen.

TEST_F(MainMenuTest, BarStandsOnTheMainScreenInItsFrameWithTheFirstItemHighlighted) {
  RunUntilScriptEnds();
  SCOPED_TRACE(h.Screen());
  ExpectFrame(h, {1, 2, 80, 4}, frames::kStyleA);
  EXPECT_EQ(h.Text(2, 35, 12), " VuzOror II ");
  const struct {
    const char* text;
    int col;
  } items[] = {{" OS Options ", 3}, {" Print ", 15},     {" Prog Change ", 22}, {" SysEx ", 35},
               {" BulkDump ", 42},  {" Read/Save ", 53}, {" Midi Options ", 65}};
  for (const auto& item : items) {
    EXPECT_EQ(h.Text(3, item.col, static_cast<int>(std::string(item.text).size())), item.text);
  }
  EXPECT_EQ(h.Attr(3, 3), kSelected);
  EXPECT_EQ(h.Attr(3, 15), 0x02);
  EXPECT_EQ(h.Text(1, 8, 66), std::string(kTitleLine));
}

TEST_F(MainMenuTest, EverySubmenuOpensAtItsWindowWithItsFrameByItsPickLetters) {
  struct Case {
    const char* letters;
    Rect window;
    FrameStyle style;
    const char* first_item;
  } cases[] = {
      {"o", {3, 5, 19, 16}, frames::kStyleB, "View File"},
      {"p", {15, 5, 32, 9}, frames::kStyleA, "File to print"},
      {"s", {35, 5, 49, 6}, frames::kStyleA, "SysEx & Catch"},
      {"b", {42, 5, 57, 7}, frames::kStyleA, "Send Bulk Data"},
      {"m", {58, 5, 78, 9}, frames::kStyleB, "Compare File (.HEX)"},
      {"ov", {17, 6, 33, 8}, frames::kStyleC, "Tree & Pick"},
      {"ot", {16, 7, 32, 9}, frames::kStyleC, "Tree & Pick"},
      {"oc", {16, 10, 32, 12}, frames::kStyleC, "Tree & Pick"},
      {"od", {17, 11, 33, 13}, frames::kStyleC, "Tree & Pick"},
      {"or", {17, 11, 33, 13}, frames::kStyleC, "Tree & Pick"},
      {"pf", {32, 6, 48, 8}, frames::kStyleC, "Tree & Pick"},
      {"pa", {24, 11, 33, 12}, frames::kStyleA, "Linefeed"},
      {"bs", {46, 7, 62, 9}, frames::kStyleC, "Tree & Pick"},
      {"mc", {59, 7, 75, 9}, frames::kStyleC, "Tree & Pick"},
      {"mv", {59, 9, 75, 11}, frames::kStyleC, "Tree & Pick"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    test::Headless fresh;
    console::Console con(fresh.machine);
    midi::MidiDriver drv(fresh.machine);
    files::PrinterOutput prn(fresh.machine);
    AppSettings s = AppSettings::StartValues('C');
    uint64_t at_ms = 0;
    for (const char* p = c.letters; *p; ++p) fresh.Key(keys::ForChar(*p), at_ms += 10);
    EXPECT_THROW(RunMainMenu(con, drv, s, prn), test::ScriptExhausted);
    SCOPED_TRACE(fresh.Screen());
    const Rect& w = c.window;
    ExpectFrame(fresh, {w.left - 1, w.top - 1, w.right + 1, w.bottom + 1}, c.style);
    const std::string first = c.first_item;
    EXPECT_EQ(fresh.Text(w.top, w.left, static_cast<int>(first.size())), first);
    EXPECT_EQ(fresh.Attr(w.top, w.left + 1), kSelected);
  }
}

// --- Choosing: pick letters and arrows lead to the tools' first screens.

struct Choice {
  const char* name;
  std::vector<uint16_t> keys;
  int row;  // 0: the last row
  const char* shown;
};

class MenuChoiceTest : public MainMenuTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(MenuChoiceTest, ReachesTheToolOfTheItem) {
  const Choice& c = GetParam();
  Press(c.keys);
  RunUntilScriptEnds();
  const int row = c.row == 0 ? h.machine.video.rows() : c.row;
  EXPECT_TRUE(RowHas(row, c.shown)) << "row " << row << ":\n" << h.Screen();
}

uint16_t L(char c) {
  return keys::ForChar(c);
}

INSTANTIATE_TEST_SUITE_P(
    PickLettersAndArrows, MenuChoiceTest,
    ::testing::Values(Choice{"NewFileByLetters", {L('o'), L('n')}, 0, "Enter New File Name:"},
                      Choice{"NewFileProposal", {L('o'), L('n')}, 0, "C:\\MOXNEW.HEX"},
                      Choice{"MakeDirectoryByLetters", {L('O'), L('M')}, 0, "Enter New Directory:"},
                      Choice{"MakeDirectoryProposal", {L('o'), L('m')}, 0, "C:\\MOXNEWDIR"},
                      Choice{"ViewEnter", {L('o'), L('v'), L('e')}, 5, " View File:"},
                      Choice{"EditEnter", {L('o'), L('t'), L('e')}, 5, " Edit File:"},
                      Choice{"PrintEnter", {L('p'), L('f'), L('e')}, 5, " Print File:"},
                      Choice{"SendEnter", {L('b'), L('s'), L('e')}, 5, " Send File:"},
                      Choice{"ScanEnterHint",
                             {L('m'), L('v'), L('e')},
                             2,
                             "Enter name of file to Scan.  ie. C:\\MIDIFILE.HEX"},
                      Choice{"ScanEnterPrompt", {L('m'), L('v'), L('e')}, 5, " Scan File:"},
                      Choice{"ChartByFourthLetter", {L('m'), L('h')}, 6, "0 00 00000000"},
                      Choice{"Heading", {L('p'), L('h')}, 12, " Header: "},
                      Choice{"Font", {L('p'), L('s')}, 6, " Font for printer "},
                      Choice{"DownToNewFile",
                             {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter},
                             0,
                             "Enter New File Name:"},
                      Choice{"UpWrapsToChart",
                             {keys::kLeft, keys::kDown, keys::kUp, keys::kUp, keys::kEnter},
                             6,
                             "0 00 00000000"},
                      Choice{"LeftFromSubmenuToNeighbour",
                             {keys::kDown, keys::kLeft, keys::kDown, keys::kDown, keys::kDown,
                              keys::kEnter},
                             6,
                             "0 00 00000000"},
                      Choice{"RightOpensLeftCloses",
                             {keys::kDown, keys::kRight, keys::kLeft, keys::kDown, keys::kRight,
                              keys::kUp, keys::kEnter},
                             5,
                             " Edit File:"},
                      Choice{"RightAlongTheBar",
                             {keys::kRight, keys::kDown, keys::kDown, keys::kEnter},
                             12,
                             " Header: "},
                      Choice{"SecondLevelByArrows",
                             {keys::kDown, keys::kRight, keys::kDown, keys::kDown, keys::kEnter},
                             5,
                             " View File:"}),
    [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, TheMouseOpensASubmenuAndChoosesAnItem) {
  Click(3, 17);  // " Print " on the bar
  Click(6, 17);  // "Heading " in its submenu
  RunUntilScriptEnds();
  EXPECT_TRUE(RowHas(12, " Header: ")) << h.Screen();
}

// --- Hot keys, also while a submenu is open.

TEST_F(MainMenuTest, F5WithASubmenuOpenAsksForTheFileToSend) {
  Press({L('p'), L('a'), keys::kF5});
  RunUntilScriptEnds();
  EXPECT_TRUE(RowHas(5, " Send File:")) << h.Screen();
}

TEST_F(MainMenuTest, F2WithASubmenuOpenPlaysTheAboutScreenAndTheMenuComesBack) {
  Press({L('m'), keys::kF2});
  RunUntilScriptEnds();
  EXPECT_GT(h.tones.tones.size(), 20u);
  // The menu is back as it was: Midi Options open on its first item.
  ExpectFrame(h, {57, 4, 79, 10}, frames::kStyleB);
  EXPECT_EQ(h.Attr(5, 59), kSelected);
}

TEST_F(MainMenuTest, F10WithASubmenuOpenSwitchesToFiftyRowsAndRebuildsTheMenu) {
  Press({L('s'), keys::kF10});
  RunUntilScriptEnds();
  ASSERT_EQ(h.machine.video.rows(), 50);
  SCOPED_TRACE(h.Screen());
  // The menu opens on its first item with no submenu open; the panels sit at the bottom.
  EXPECT_EQ(h.Attr(3, 3), kSelected);
  EXPECT_EQ(h.Char(4, 34), 0xC4);  // the bar's edge where the SysEx frame stood
  EXPECT_EQ(h.Text(50 - 13, 64, 13), " F1=Hex Chart");
  EXPECT_TRUE(RowHas(50, "FILE: C:\\"));
}

TEST_F(MainMenuTest, F9WithASubmenuOpenClosesTheCardAndRebuildsTheMenuOnTwentyFiveRows) {
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card(h.machine, &link, 0x330, 2);
  midi::MidiDriver with_card(h.machine);
  ASSERT_EQ(with_card.MidiOpen(0x330, 2), 1);
  console.screen().SetFont8x8(true);
  Press({L('o'), L('v'), keys::kF9});
  EXPECT_THROW(RunMainMenu(console, with_card, settings, out), test::ScriptExhausted);
  EXPECT_FALSE(with_card.is_open());
  EXPECT_EQ(h.machine.video.rows(), 25);
  EXPECT_EQ(h.Attr(3, 3), kSelected);
  EXPECT_EQ(h.Char(4, 2), 0xC4);  // OS Options is closed
  EXPECT_TRUE(h.machine.mouse.visible());
}

// The link goes away and comes back while the menu waits for a key: the status panel as
// presented follows it, with no key pressed and no redraw of the main screen.
TEST_F(MainMenuTest, TheStatusPanelFollowsTheLinkWhileTheMenuWaits) {
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card(h.machine, &link, 0x330, 2);
  settings.MidiAvailable = true;
  settings.MidiIrq = 2;
  settings.MidiAddress = 0x330;
  auto shown = [&] {
    std::string text;
    for (int c = 64; c < 80; ++c) text += static_cast<char>(h.display.last[23 * 80 - 80 + c - 1].ch);
    return text;
  };
  std::string before, while_lost, after;
  const uint64_t start_ms = h.clock.NowUs() / 1000;
  const int hook = h.machine.AddSafePointHook([&] {
    const uint64_t ms = h.clock.NowUs() / 1000 - start_ms;
    if (ms >= 150 && before.empty()) before = shown();
    link.health.lost = ms >= 200 && ms < 600;
    if (ms >= 500 && while_lost.empty()) while_lost = shown();
    if (ms >= 900 && after.empty()) after = shown();
  });
  h.Key(keys::kRight, 1000);
  RunUntilScriptEnds();
  h.machine.RemoveSafePointHook(hook);
  EXPECT_EQ(before, "IRQ=2 ADDR=0330h");
  EXPECT_EQ(while_lost, " MIDI LINK LOST ");
  EXPECT_EQ(after, "IRQ=2 ADDR=0330h");
}

TEST_F(MainMenuTest, TheShellsResultIsReportedAndAnErrorWaitsForAKey) {
  struct Case {
    int result;
    std::vector<std::string> lines;
    bool waits;
  } cases[] = {
      {0, {}, false},
      {-1, {"InSufficient Memory to store free list"}, false},
      {-5, {"Unable to allocate EMS or Swap to disk"}, false},
      {8, {"DOS error 8", "press any key..."}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    test::Headless fresh;
    console::Console con(fresh.machine);
    con.screen().ClearScreen();
    fresh.Key(keys::kEsc, 10);
    ReportShellResult(con, c.result);
    EXPECT_EQ(fresh.input.Exhausted(), c.waits);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(fresh.Text(static_cast<int>(i) + 1, 1, static_cast<int>(c.lines[i].size())),
                c.lines[i]);
    }
    EXPECT_EQ(fresh.Row(static_cast<int>(c.lines.size()) + 1), std::string(80, ' '));
  }
}

// --- The item the bar opens on after a command.

TEST_F(MainMenuTest, AfterAnOrdinaryCommandTheMenuOpensOnTheItemLastUsed) {
  Press({L('o'), L('m'), keys::kEsc});  // Esc in the prompt keeps the proposal
  RunUntilScriptEnds();
  SCOPED_TRACE(h.Screen());
  ExpectFrame(h, {2, 4, 20, 17}, frames::kStyleB);
  EXPECT_EQ(h.Text(9, 3, 14), "Make Directory");
  EXPECT_EQ(h.Attr(9, 4), kSelected);
  EXPECT_EQ(h.Attr(5, 4), 0x02);
}

TEST_F(MainMenuTest, AfterScreenSizeTheMenuOpensOnItsFirstItem) {
  Press({L('o'), L('s'), L('o'), L('s')});  // there and back again
  RunUntilScriptEnds();
  EXPECT_EQ(h.machine.video.rows(), 25);
  EXPECT_EQ(h.Attr(3, 3), kSelected);
  EXPECT_EQ(h.Char(4, 2), 0xC4);
}

// --- F1: the chart over the menu, the screen put back exactly.

TEST_F(MainMenuTest, F1ShowsTheChartOverTheMenuAndRestoresTheScreenExactly) {
  Press({L('o'), L('t')});
  RunUntilScriptEnds();
  const std::vector<pc::Cell> before = h.machine.video.cells();

  test::Headless again;
  console::Console con(again.machine);
  midi::MidiDriver drv(again.machine);
  files::PrinterOutput prn(again.machine);
  AppSettings s = AppSettings::StartValues('C');
  again.Key(L('o'), 10).Key(L('t'), 20).Key(keys::kF1, 30).Key(keys::kEsc, 40);
  EXPECT_THROW(RunMainMenu(con, drv, s, prn), test::ScriptExhausted);
  EXPECT_TRUE(again.input.Exhausted());
  EXPECT_EQ(again.machine.video.cells().size(), before.size());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(again.Char(row, col), h.Char(row, col)) << row << "," << col << "\n"
                                                        << again.Screen();
      ASSERT_EQ(again.Attr(row, col), h.Attr(row, col)) << row << "," << col;
    }
  }
}

// --- Set Font: Esc in the font list.

TEST_F(MainMenuTest, EscInTheFontListLeavesTheMainScreenWholeAndTheMessageAfterTheFileLine) {
  Press({L('p'), keys::kDown, keys::kDown});
  RunUntilScriptEnds();  // the Print submenu open over the main screen, on Set Font

  test::Headless again;
  console::Console con(again.machine);
  midi::MidiDriver drv(again.machine);
  files::PrinterOutput prn(again.machine);
  AppSettings s = AppSettings::StartValues('C');
  again.Key(L('p'), 10).Key(L('s'), 20).Key(keys::kEsc, 30);
  EXPECT_THROW(RunMainMenu(con, drv, s, prn), test::ScriptExhausted);
  EXPECT_TRUE(again.input.Exhausted());
  // The plain output's cursor stands after the FILE line on the bottom row: the message
  // follows it there, and the screen has not scrolled.
  const std::string file_line = "FILE: " + s.CurrentFile;
  const int message_col = static_cast<int>(file_line.size()) + 1;
  const std::string message = "No choice was made";
  EXPECT_EQ(again.Text(25, 1, static_cast<int>(file_line.size() + message.size())),
            file_line + message)
      << again.Screen();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (row == 25 && col >= message_col && col < message_col + 18) continue;
      ASSERT_EQ(again.Char(row, col), h.Char(row, col)) << row << "," << col << "\n"
                                                        << again.Screen();
      ASSERT_EQ(again.Attr(row, col), h.Attr(row, col)) << row << "," << col;
    }
  }
}

TEST_F(MainMenuTest, HelpShowsTheChartAndPutsBackWhatWasThere) {
  for (int r = 1; r <= 25; ++r) console.screen().Fill(r, 1, 80, 'a' + r, 0x10 + r);
  const std::vector<pc::Cell> before = h.machine.video.cells();
  h.Key(keys::kEsc);
  ShowHexChartOverScreen(console);
  EXPECT_TRUE(h.input.Exhausted());
  bool chart_seen = false;
  for (int r = 0; r < h.display.last_rows && !chart_seen; ++r) {
    std::string row;
    for (int c = 0; c < 80; ++c) row += static_cast<char>(h.display.last[r * 80 + c].ch);
    chart_seen = row.find(scan::ChartEntry(10)) != std::string::npos;
  }
  EXPECT_TRUE(chart_seen);
  EXPECT_TRUE(h.machine.video.cells() == before);
  EXPECT_TRUE(h.machine.mouse.visible() || !h.machine.mouse.present());
}

TEST_F(MainMenuTest, HelpDoesNothingWhenTheScreenCannotBeSaved) {
  console.screen().SetSaveMemory(0);
  console.screen().Fill(1, 1, 80 * 25, 'x', 0x1E);
  h.Key(keys::kEsc);
  ShowHexChartOverScreen(console);
  EXPECT_EQ(h.input.Remaining(), 1u);
  EXPECT_EQ(h.Text(12, 1, 80), std::string(80, 'x'));
}

// --- Quitting.

TEST_F(MainMenuTest, EscOnTheBarAndQuitEndWithTheCardClosedAndAPlainScreen) {
  const std::vector<std::vector<uint16_t>> ways = {
      {keys::kEsc}, {L('o'), L('q')}, {keys::kDown, keys::kEnd, keys::kEnter}};
  for (const auto& way : ways) {
    test::Headless fresh;
    test::FakeMidiLink link{&fresh.clock};
    pc::Mpu401 card(fresh.machine, &link, 0x330, 2);
    console::Console con(fresh.machine);
    midi::MidiDriver drv(fresh.machine);
    files::PrinterOutput prn(fresh.machine);
    AppSettings s = AppSettings::StartValues('C');
    ASSERT_EQ(drv.MidiOpen(0x330, 2), 1);
    con.screen().SetFont8x8(true);
    uint64_t at_ms = 0;
    for (uint16_t k : way) fresh.Key(k, at_ms += 10);
    EXPECT_EQ(RunMainMenu(con, drv, s, prn), 0);
    EXPECT_TRUE(fresh.input.Exhausted());
    EXPECT_FALSE(drv.is_open());
    EXPECT_EQ(fresh.machine.video.rows(), 25);
    EXPECT_EQ(fresh.Row(3), std::string(80, ' '));
    EXPECT_EQ(fresh.Attr(3, 3), 0x07);
    EXPECT_TRUE(fresh.machine.video.cursor_visible());
    EXPECT_FALSE(fresh.machine.mouse.visible());
  }
}

TEST_F(MainMenuTest, AMenuThatCannotOpenWaitsForKeysAndEscStillQuits) {
  console.screen().SetSaveMemory(0);  // the screen under the bar cannot be saved
  // Typed a tenth of a second apart: keys arriving while a beep sounds would join its burst.
  h.Key(L('x'), 100).Key(keys::kEsc, 200);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(h.input.Exhausted());
  // Each failed opening beeps once.
  int beeps = 0;
  for (const auto& tone : h.tones.tones) beeps += tone.freq_hz != 0 ? 1 : 0;
  EXPECT_EQ(beeps, 2);
}

// --- The commands' own work.

TEST_F(MainMenuTest, NewFileCreatesTheProposedFileAndTheFileLineFollows) {
  Press({L('o'), L('n'), keys::kEnter});
  RunUntilScriptEnds();
  EXPECT_TRUE(std::filesystem::exists(h.drive_c.path() / "MOXNEW.HEX"));
  EXPECT_EQ(settings.CurrentFile, "C:\\MOXNEW.HEX");
  EXPECT_TRUE(RowHas(25, "FILE: C:\\MOXNEW.HEX")) << h.Screen();
}

TEST_F(MainMenuTest, NewFileProposesANameOnTheLoggedDriveOnTheLastRow) {
  test::TempDir d;
  ASSERT_EQ(h.machine.dos.Mount('D', d.path()), pc::DosError::kNone);
  settings.LoggedDrive = 'D';
  console.screen().SetFont8x8(true);
  MenuContext context{console, driver, settings, out};
  EXPECT_THROW(NewFileCommand(context), test::ScriptExhausted);
  EXPECT_TRUE(RowHas(50, "Enter New File Name:")) << h.Screen();
  EXPECT_TRUE(RowHas(50, "D:\\MOXNEW.HEX"));
}

TEST_F(MainMenuTest, MakeDirectoryTwiceCreatesThenCannot) {
  MenuContext context{console, driver, settings, out};
  struct Step {
    std::string typed;  // empty: the proposal as it stands
    std::string shown;
    uint8_t attr;
    bool bell;
  } steps[] = {
      {"", " C:\\MOXNEWDIR created ! ", 0x2E, false},
      {"", " Can't create C:\\MOXNEWDIR ", 0x4F, true},
      {"C:\\NO\\SUCH\\DIR", " Can't create C:\\NO\\SUCH\\DIR ", 0x4F, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    const size_t tones_before = h.tones.tones.size();
    const uint64_t before_us = h.clock.NowUs();
    Type(step.typed);
    Press(keys::kEnter);
    MakeDirectoryCommand(context);
    const int col = 41 - static_cast<int>(step.shown.size()) / 2;
    EXPECT_EQ(h.Text(10, col, static_cast<int>(step.shown.size())), step.shown) << h.Screen();
    EXPECT_EQ(h.Attr(10, col), step.attr);
    EXPECT_EQ(h.tones.tones.size() > tones_before, step.bell);
    EXPECT_GE(h.clock.NowUs() - before_us, 1'000'000u);
  }
  EXPECT_TRUE(std::filesystem::is_directory(h.drive_c.path() / "MOXNEWDIR"));
}

TEST_F(MainMenuTest, ANameThatIsNotThereBeepsAndPicksFromTheLoggedDrive) {
  h.drive_c.Write("SONG.HEX", "F0 F7\r\n");
  struct Case {
    std::string typed;
    std::string current_after;
    int beeps;
  } cases[] = {{"C:\\SONG.HEX", "C:\\SONG.HEX", 0}, {"C:\\NOPE.HEX", "C:\\*.*", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    MenuContext context{console, driver, settings, out};
    const int beeps_before = h.tones.CountOn(kBeepHz);
    Type(c.typed);
    Press(keys::kEnter);
    if (c.beeps != 0) Press(keys::kEsc);  // leaves the tree of the fallback
    Press(keys::kF10);  // the browser ends on F10
    EXPECT_EQ(RunMenuCommand(context, item_keys::kViewEnter), MenuOutcome::kStay);
    EXPECT_EQ(settings.CurrentFile, c.current_after);
    EXPECT_EQ(h.tones.CountOn(kBeepHz) - beeps_before, c.beeps);
  }
}

TEST_F(MainMenuTest, PrintingANamedFilePrintsItOrFallsBackWhenItIsNotThere) {
  h.drive_c.Write("NOTES.TXT", "HELLO PRINTER\r\n");
  struct Case {
    std::string typed;
    bool printed;
    int beeps;
  } cases[] = {{"C:\\NOTES.TXT", true, 0}, {"C:\\NOPE.TXT", false, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    printer.bytes.clear();
    MenuContext context{console, driver, settings, out};
    const int beeps_before = h.tones.CountOn(kBeepHz);
    Type(c.typed);
    Press(keys::kEnter);
    if (!c.printed) Press(keys::kEsc);  // leaves the tree of the fallback
    EXPECT_EQ(RunMenuCommand(context, item_keys::kPrintEnter), MenuOutcome::kStay);
    EXPECT_EQ(printer.bytes.find("HELLO PRINTER") != std::string::npos, c.printed);
    EXPECT_EQ(h.tones.CountOn(kBeepHz) - beeps_before, c.beeps);
    EXPECT_EQ(settings.PrintFile, c.typed);
    EXPECT_EQ(settings.CurrentFile, c.typed);
  }
}

TEST_F(MainMenuTest, PrinterCommandsSendTheirByteThenABell) {
  struct Case {
    const char* letters;
    std::string bytes;
    int initialised;
  } cases[] = {{"pr", "\a", 1}, {"pal", "\n\a", 0}, {"paf", "\f\a", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    test::Headless fresh;
    test::RecordingPrinter recorder;
    fresh.machine.lpt.Connect(&recorder);
    console::Console con(fresh.machine);
    midi::MidiDriver drv(fresh.machine);
    files::PrinterOutput prn(fresh.machine);
    AppSettings s = AppSettings::StartValues('C');
    uint64_t at_ms = 0;
    for (const char* p = c.letters; *p; ++p) fresh.Key(keys::ForChar(*p), at_ms += 10);
    EXPECT_THROW(RunMainMenu(con, drv, s, prn), test::ScriptExhausted);
    EXPECT_EQ(recorder.bytes, c.bytes);
    EXPECT_EQ(recorder.initialised, c.initialised);
  }
}

TEST_F(MainMenuTest, APrinterNotReadyGetsTheAlertAndNothing) {
  printer.status = pc::lpt_status::kOutOfPaper;
  MenuContext context{console, driver, settings, out};
  h.Key(keys::kEsc, 10);  // ends the alert
  EXPECT_EQ(RunMenuCommand(context, item_keys::kLinefeed), MenuOutcome::kStay);
  EXPECT_TRUE(h.input.Exhausted());
  EXPECT_EQ(printer.bytes, "");
  EXPECT_EQ(h.Row(3), std::string(80, ' '));  // cleared after the alert
}

}  // namespace
}  // namespace vz::shell
