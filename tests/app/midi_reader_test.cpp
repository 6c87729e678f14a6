// The Midi Reader on an emulated card: what it writes and echoes, the file choice, the stops
// by key, mouse and a full disk, and the card handed back on every way out.
#include "midi_tools/midi_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "pc/keys.h"
#include "pc/mouse.h"
#include "pc/mpu401.h"
#include "scan/midi_scan.h"
#include "support/capture_text.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"
#include "support/uart_wire.h"

namespace vz::tools {
namespace {

namespace keys = pc::keys;
using test::HexText;

// The screen as it stood at one moment.
struct Snapshot {
  std::vector<std::string> rows;            // 1-based through rows[row]
  std::vector<std::vector<uint8_t>> attrs;  // attrs[row][col]
  std::string Text(int row, int col, int length) const {
    return rows[static_cast<size_t>(row)].substr(static_cast<size_t>(col - 1),
                                                 static_cast<size_t>(length));
  }
};

constexpr uint64_t kStepUs = 40;  // the program's time per safe point

class MidiReaderTest : public ::testing::Test {
 protected:
  MidiReaderTest() {
    link.card = &card;
    console::SetUpMouse(console);
  }

  void Snap() {
    snapped = true;
    shot.rows.assign(1, "");
    shot.attrs.assign(1, {});
    for (int r = 1; r <= h.machine.video.rows(); ++r) {
      std::string row;
      std::vector<uint8_t> a(81, 0);
      for (int c = 1; c <= 80; ++c) {
        row += static_cast<char>(h.Char(r, c));  // raw code page 437, one byte a column
        a[static_cast<size_t>(c)] = h.Attr(r, c);
      }
      shot.rows.push_back(row);
      shot.attrs.push_back(a);
    }
  }

  // Bytes arrive once the capture runs; a key stops it stop_ms from now (the screen is
  // snapshot just before), and answer replies to the closing question.
  void Capture(const std::vector<uint8_t>& bytes, uint16_t answer = keys::ForChar('n'),
               uint64_t stop_ms = 300) {
    link.Arrive(bytes);
    snap_at_us = h.clock.NowUs() + (stop_ms - 20) * 1000;
    // The answer comes well after the stop: the closing (a card reset that a card in UART
    // mode never acknowledges waits out its time limit) must not see it, or the flush
    // before the question would take it.
    h.Key(keys::ForChar(' '), stop_ms).Key(answer, stop_ms + 1000);
  }

  std::string Shown(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) out += static_cast<char>(ShownCell(row, c).ch);
    return out;
  }
  uint8_t ShownAttr(int row, int col) const { return ShownCell(row, col).attr; }
  const pc::Cell& ShownCell(int row, int col) const {
    return h.display.last[static_cast<size_t>((row - 1) * 80 + col - 1)];
  }

  // The shell hands the Midi Reader the scan tool; the files it was asked to view are kept.
  void Run() {
    MidiReader(console, driver, card_settings, logged_drive, current_file,
               [&](const std::string& file) {
                 scanned.push_back(file);
                 scan::MidiScan(console, file);
               });
  }

  // The card is given back: closed, out of UART mode, the interrupt line masked again.
  void ExpectCardReleased() {
    EXPECT_FALSE(driver.is_open());
    EXPECT_FALSE(card.uart_mode());
  }

  test::Headless h;
  console::Console console{h.machine};
  test::UartWireLink link{&h.clock};
  pc::Mpu401 card{h.machine, &link};
  midi::MidiDriver driver{h.machine};
  ToolCard card_settings{true, 0x330, 2};
  char logged_drive = 'C';
  std::string current_file = "C:\\CAP.HEX";
  std::vector<std::string> scanned;
  uint64_t snap_at_us = ~uint64_t{0};
  bool snapped = false;
  Snapshot shot;
  std::function<void()> on_step;  // runs at every safe point
  test::SafePointSteps steps{h, kStepUs, [this] {
    if (!snapped && card.uart_mode() && h.clock.NowUs() >= snap_at_us) Snap();
    if (on_step) on_step();
  }};
};

std::string Repeat(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += item;
  return out;
}

TEST_F(MidiReaderTest, CapturesIntoTheFileAndEchoesTheSame) {
  // A SysEx, seventeen clocks (one full line and one more item) and 0xFF, which is dropped.
  std::vector<uint8_t> bytes = {0xF0, 0x41, 0x10, 0x42, 0xF7};
  for (int i = 0; i < 17; ++i) bytes.push_back(0xF8);
  bytes.push_back(0xFF);
  bytes.push_back(0x0A);
  Capture(bytes);
  Run();

  const std::string clocks_line = Repeat("F8 ", 16);
  EXPECT_EQ(h.drive_c.Read("CAP.HEX"), "F0 41 10 42 F7 \r\n" + clocks_line + "\r\nF8 0A ");
  ASSERT_TRUE(snapped);
  EXPECT_EQ(shot.Text(1, 1, 38), "Total bytes received =              23");
  EXPECT_EQ(shot.Text(5, 16, 15), "F0 41 10 42 F7 ");
  EXPECT_EQ(shot.Text(6, 16, 48), clocks_line);
  EXPECT_EQ(shot.Text(7, 16, 7), "F8 0A  ");
  ExpectCardReleased();
  // The closing question, on a cleared screen; n leaves the viewer out.
  const std::string question = " Scan through HEX file C:\\CAP.HEX ?  (Y/N) ";
  const int col = 41 - static_cast<int>(question.size()) / 2;
  EXPECT_EQ(h.Text(2, col, static_cast<int>(question.size())), question);
  EXPECT_EQ(h.Attr(2, col), 0x20);
  EXPECT_EQ(h.Text(1, 1, 5), "     ");
  EXPECT_TRUE(scanned.empty());
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(MidiReaderTest, YesOpensTheViewerOnTheCapturedFile) {
  for (const char yes : {'y', 'Y'}) {
    SCOPED_TRACE(yes);
    std::filesystem::remove(h.drive_c.path() / "CAP.HEX");
    Capture({0xB0, 0x07, 0x64}, keys::ForChar(yes));
    h.Key(keys::kEsc, 500);  // leaves the viewer
    Run();
    EXPECT_NE(h.Screen().find("Total Bytes:"), std::string::npos) << h.Screen();
    EXPECT_NE(h.Screen().find("CAP.HEX"), std::string::npos);
    EXPECT_EQ(scanned, std::vector<std::string>{"C:\\CAP.HEX"});
    scanned.clear();
    EXPECT_TRUE(h.input.Exhausted());
  }
}

TEST_F(MidiReaderTest, CaptureScreenHangsFromTheLastRow) {
  for (const bool tall : {false, true}) {
    SCOPED_TRACE(tall ? "50 rows" : "25 rows");
    console.screen().SetFont8x8(tall);
    const int last = h.machine.video.rows();
    ASSERT_EQ(last, tall ? 50 : 25);
    snapped = false;
    std::filesystem::remove(h.drive_c.path() / "CAP.HEX");
    Capture({0x90, 0x3C});
    Run();
    ASSERT_TRUE(snapped);

    const std::string stop = "       Press any key or click mouse to stop Midi Reader       ";
    const std::string file_line = " Collecting HEX in text file   C:\\CAP.HEX ";
    struct Spot {
      int row, col;
      std::string text;
      uint8_t attr;
    };
    const std::vector<Spot> spots = {
        {1, 1, "Total bytes received =               2", 15},
        {2, 41 - static_cast<int>(stop.size()) / 2, stop, 0x2E},
        {last, 41 - static_cast<int>(file_line.size()) / 2, file_line, 0x20},
        {4, 13, "\xC9", 0x20},
        {4, 65, "\xBB", 0x20},
        {last - 4, 13, "\xC8", 0x20},
        {last - 4, 65, "\xBC", 0x20},
        {last - 5, 13, "\xBA", 0x20},
        {5, 16, "90 3C ", 0},  // in the text colour
    };
    for (const Spot& s : spots) {
      EXPECT_EQ(shot.Text(s.row, s.col, static_cast<int>(s.text.size())), s.text)
          << "row " << s.row << " col " << s.col;
      if (s.attr != 0) {
        EXPECT_EQ(shot.attrs[static_cast<size_t>(s.row)][static_cast<size_t>(s.col)], s.attr)
            << "row " << s.row << " col " << s.col;
      }
    }
    EXPECT_NE(shot.Text(4, 14, 51).find("VuzOror II"), std::string::npos);
  }
}

TEST_F(MidiReaderTest, AnExistingFileIsOverwrittenAppendedToOrLeftAlone) {
  struct Case {
    const char* what;
    std::vector<uint16_t> answer;  // to the overwrite question
    std::string old_after;         // CAP.HEX afterwards
    std::string new_after;         // NEW.HEX afterwards ("" when absent)
    std::string current_after;
    bool captures;
  };
  const std::string old_text = "01 02 ";  // an unended last line
  std::vector<uint16_t> new_name = {keys::ForChar('n')};
  for (char c : std::string("c:\\new.hex")) new_name.push_back(keys::ForChar(c));
  new_name.push_back(keys::kEnter);
  const std::vector<Case> cases = {
      {"Y overwrites", {keys::ForChar('y')}, "10 F7 \r\n", "", "C:\\CAP.HEX", true},
      {"A continues the unended line",
       {keys::ForChar('A')},
       old_text + "10 F7 \r\n",
       "",
       "C:\\CAP.HEX",
       true},
      {"other keys are not answers",
       {keys::ForChar('x'), keys::kEnter, keys::ForChar('a')},
       old_text + "10 F7 \r\n",
       "",
       "C:\\CAP.HEX",
       true},
      {"N takes a new name", new_name, old_text, "10 F7 \r\n", "C:\\NEW.HEX", true},
      {"Esc leaves", {keys::kEsc}, old_text, "", "C:\\CAP.HEX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.drive_c.Write("CAP.HEX", old_text);
    std::filesystem::remove(h.drive_c.path() / "NEW.HEX");
    current_file = "C:\\CAP.HEX";
    link.incoming.clear();
    for (uint16_t k : c.answer) h.Key(k);
    if (c.captures) Capture({0x10, 0xF7});
    Run();
    EXPECT_EQ(h.drive_c.Read("CAP.HEX"), c.old_after);
    EXPECT_EQ(std::filesystem::exists(h.drive_c.path() / "NEW.HEX"), !c.new_after.empty());
    if (!c.new_after.empty()) {
      EXPECT_EQ(h.drive_c.Read("NEW.HEX"), c.new_after);
    }
    EXPECT_EQ(current_file, c.current_after);
    ExpectCardReleased();
    EXPECT_TRUE(h.input.Exhausted());
  }
}

TEST_F(MidiReaderTest, FileProblemsShowTheirMessageOverTheName) {
  std::filesystem::create_directory(h.drive_c.path() / "SUB");
  h.drive_c.Write("OLD.HEX", "F7 \r\n");
  struct Case {
    std::string name;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"C:\\OLD.HEX", " File already exists!   OverWrite? (Y/N)   Append? (A)  <esc>=quit "},
      {"C:\\SUB", " File already exists!   OverWrite? (Y/N)   Append? (A)  <esc>=quit "},
      {"C:\\NODIR\\X.HEX", " File Path or Name Error,  Press any key  <esc>=quit "},
      {"C:\\*.XYZ", " File Creation Error,  Press any key   <esc>=quit "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current_file = c.name;
    h.tones.tones.clear();
    h.Key(keys::kEsc, 100);
    Run();
    // As shown while the key was awaited (the existence question clears its rows after it).
    const int last = h.machine.video.rows();
    const int msg_col = 41 - static_cast<int>(c.message.size()) / 2;
    const int name_col = 41 - static_cast<int>(c.name.size()) / 2;
    EXPECT_EQ(Shown(last - 1, msg_col, static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(ShownAttr(last - 1, msg_col), 0x20);
    EXPECT_EQ(Shown(last, name_col, static_cast<int>(c.name.size())), c.name);
    EXPECT_EQ(ShownAttr(last, name_col), 15);
    EXPECT_EQ(h.tones.CountOn(4000), 1);
    EXPECT_EQ(current_file, c.name);
    ExpectCardReleased();
  }
  EXPECT_FALSE(std::filesystem::exists(h.drive_c.path() / "NODIR"));
  EXPECT_EQ(h.drive_c.Read("OLD.HEX"), "F7 \r\n");
}

TEST_F(MidiReaderTest, APathErrorLetsTheUserTypeAnotherName) {
  current_file = "C:\\NODIR\\X.HEX";
  h.Key(keys::ForChar('k'));  // any key but Esc
  for (char c : std::string("C:\\GOOD.HEX")) h.Key(keys::ForChar(c));
  h.Key(keys::kEnter);
  Capture({0x7F});
  Run();
  EXPECT_EQ(h.drive_c.Read("GOOD.HEX"), "7F ");
  EXPECT_EQ(current_file, "C:\\GOOD.HEX");
}

TEST_F(MidiReaderTest, AppendingToADirectoryCannotOpenIt) {
  std::filesystem::create_directory(h.drive_c.path() / "SUB");
  current_file = "C:\\SUB";
  h.Key(keys::ForChar('a')).Key(keys::ForChar('z'), 100);
  Run();
  const std::string text = " Unable to open file ! ";
  const int last = h.machine.video.rows();
  EXPECT_EQ(h.Text(last, 41 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size())),
            text);
  EXPECT_EQ(h.Attr(last, 41 - static_cast<int>(text.size()) / 2), 0x20);
  EXPECT_TRUE(h.input.Exhausted());
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, NothingHappensWithoutAUsableCard) {
  card_settings.available = false;
  Run();
  EXPECT_FALSE(std::filesystem::exists(h.drive_c.path() / "CAP.HEX"));
  EXPECT_EQ(h.Text(1, 1, 80), std::string(80, ' '));
  EXPECT_FALSE(driver.is_open());
}

TEST_F(MidiReaderTest, ACardThatDoesNotOpenIsReportedAndThePauseFollows) {
  card_settings.address = 0x300;  // the card sits at 330h
  card_settings.irq = 5;
  const uint64_t before = h.clock.NowUs();
  Run();
  EXPECT_NE(h.Screen().find("ERROR OPENING MIDI...0300 5"), std::string::npos) << h.Screen();
  EXPECT_GE(h.clock.NowUs() - before, 1'000'000u);
  EXPECT_FALSE(std::filesystem::exists(h.drive_c.path() / "CAP.HEX"));
  EXPECT_FALSE(driver.is_open());
}

TEST_F(MidiReaderTest, AMouseClickStopsTheCaptureLikeAKey) {
  link.Arrive({0xC0, 0x05});
  snap_at_us = h.clock.NowUs() + 280'000;
  const uint64_t stop_us = h.clock.NowUs() + 300'000;
  h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, pc::buttons::kLeft, stop_us});
  h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, 0, stop_us});
  h.Key(keys::ForChar('n'), 400);
  Run();
  EXPECT_EQ(h.drive_c.Read("CAP.HEX"), "C0 05 ");
  EXPECT_NE(h.Row(2).find("Scan through HEX file"), std::string::npos);
  EXPECT_TRUE(h.input.Exhausted());
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, AFullDiskEndsTheCaptureKeepingWhatWasWritten) {
  // The capture file is on A:, a 360K floppy that fills up (another program writes to it)
  // once the third byte is shown; the logged drive C: has room to spare.
  const auto floppy = h.drive_c.path() / "FLOPPY";
  std::filesystem::create_directory(floppy);
  ASSERT_EQ(h.machine.dos.Mount('A', floppy, pc::DriveMedia::kFloppy360), pc::DosError::kNone);
  current_file = "A:CAP.HEX";
  bool filled = false;
  on_step = [&] {
    if (filled || h.Text(1, 38, 1) != "3") return;
    filled = true;
    h.drive_c.Write("FLOPPY/FULL.DAT", std::string(354 * 1024, 'x'));
  };
  Capture({0x01, 0x02, 0x03, 0x04, 0x05});
  Run();

  EXPECT_EQ(h.drive_c.Read("FLOPPY/CAP.HEX"), "01 02 03 ");
  ASSERT_TRUE(snapped);
  const std::string text = " Not enough disk space !   [press key or mouse button] ";
  // Centred as every centred write is, over the text window: the echo window is current.
  const int col = (16 + 64 - 1) / 2 - static_cast<int>(text.size()) / 2 + 1;
  EXPECT_EQ(shot.Text(25, col, static_cast<int>(text.size())), text);
  EXPECT_EQ(shot.attrs[25][static_cast<size_t>(col)], 0x4F);
  EXPECT_EQ(shot.Text(1, 1, 38), "Total bytes received =               3");
  EXPECT_GE(h.tones.CountOn(4000), 6);
  EXPECT_NE(h.Row(2).find("Scan through HEX file"), std::string::npos);
  EXPECT_TRUE(h.input.Exhausted());
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, TheLoggedDriveDoesNotDecideTheSpace) {
  // Free space is asked of the file's own drive: a logged drive that cannot be asked, or one
  // that is full, does not stop a capture onto C:.
  logged_drive = 'Q';  // not a drive
  Capture({0x42});
  Run();
  EXPECT_EQ(h.drive_c.Read("CAP.HEX"), "42 ");
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, BytesLostOnTheWayInAreShownDuringAndAfterTheCapture) {
  // The link's input overflowed by 7 bytes once the capture ran (a peer sent faster than
  // the wire); the count stands on the status line and, after the stop, until a key.
  std::string end_line;
  on_step = [&] {
    if (card.uart_mode() && h.Text(1, 38, 1) == "2") link.health.lost_incoming = 7;
    if (end_line.empty() && h.Row(25).find("bytes lost") != std::string::npos) end_line = h.Row(25);
  };
  Capture({0x01, 0x02});
  h.Key(keys::ForChar('n'), 2300);  // the count's key came at 1300
  Run();
  EXPECT_EQ(h.drive_c.Read("CAP.HEX"), "01 02 ");
  ASSERT_TRUE(snapped);
  EXPECT_EQ(shot.Text(1, 42, 14), "Bytes lost = 7");
  EXPECT_EQ(shot.attrs[1][42], 0x4F);
  EXPECT_NE(end_line.find(" 7 bytes lost: they came faster than the card takes them "),
            std::string::npos)
      << end_line;
  EXPECT_NE(h.Row(2).find("Scan through HEX file"), std::string::npos);
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, ALostLinkEndsTheCaptureKeepingWhatCame) {
  on_step = [&] {
    if (card.uart_mode() && h.Text(1, 38, 1) == "2") link.health.lost = true;
  };
  Capture({0x01, 0x02, 0x03, 0x04});
  Run();
  // The check comes before each byte is read: the third byte had not been taken yet.
  EXPECT_EQ(h.drive_c.Read("CAP.HEX"), "01 02 ");
  ASSERT_TRUE(snapped);
  EXPECT_NE(shot.rows[25].find(" MIDI link lost !   [press key or mouse button] "),
            std::string::npos)
      << shot.rows[25];
  EXPECT_NE(h.Row(2).find("Scan through HEX file"), std::string::npos);
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, EveryByteCountedOnTheScreenIsInTheFileAlready) {
  // A program stopped at any moment (a signal, a closed terminal) leaves a file holding every
  // byte the total counted: nothing waits in a buffer.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<uint8_t>(0x10 + i));
  std::string last_total;
  int checks = 0;
  on_step = [&] {
    if (!card.uart_mode()) return;
    const std::string total = h.Text(1, 24, 15);
    if (total == last_total || total.find_first_not_of(' ') == std::string::npos) return;
    last_total = total;
    const size_t counted = std::stoul(total);
    const std::string file = h.drive_c.Read("CAP.HEX");
    size_t items = 0;
    for (size_t at = file.find(' '); at != std::string::npos; at = file.find(' ', at + 1)) ++items;
    EXPECT_EQ(items, counted) << file;
    ++checks;
  };
  Capture(bytes);
  Run();
  EXPECT_EQ(checks, 41);  // from 0 to 40
  ExpectCardReleased();
}

TEST_F(MidiReaderTest, ARealFullFileSystemKeepsEveryCountedItemWhole) {
  // A file system of 64 KB (a size-limited tmpfs; mounting needs the right to), nearly full
  // from the start: the capture runs into its end, not into a check.
  const auto mount_point = h.drive_c.path() / "SMALL";
  std::filesystem::create_directory(mount_point);
  const std::string command =
      "mount -t tmpfs -o size=64k tmpfs '" + mount_point.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cannot mount a small file system";
  struct Unmount {
    std::string path;
    ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
  } unmount{mount_point.string()};
  h.drive_c.Write("SMALL/FILLER.DAT", std::string(60 * 1024, 'x'));
  ASSERT_EQ(h.machine.dos.Mount('D', mount_point, pc::DriveMedia::kFixed), pc::DosError::kNone);
  current_file = "D:CAP.HEX";
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>(i % 0xF0));
  Capture(bytes, keys::ForChar('n'), 2000);
  Run();

  const std::string written = h.drive_c.Read("SMALL/CAP.HEX");
  ASSERT_TRUE(snapped);
  const std::string total = shot.Text(1, 24, 15);
  const size_t counted = std::stoul(total);
  EXPECT_GT(counted, 0u);
  EXPECT_LT(counted, bytes.size()) << "the disk never filled";
  EXPECT_EQ(written, HexText({bytes.begin(), bytes.begin() + static_cast<long>(counted)}));
  EXPECT_NE(shot.rows[25].find("Not enough disk space !"), std::string::npos);
  EXPECT_NE(h.Row(2).find("Scan through HEX file"), std::string::npos);
  ExpectCardReleased();
}

// The disk fills between the free-space check and the write (the check sees room, the
// write is cut short): the file size limit of the process stands in for another program
// taking the last blocks. The file ends on the last whole item, every counted item in it.
TEST_F(MidiReaderTest, AWriteCutShortLeavesTheFileOnTheLastWholeItem) {
  struct FileSizeLimit {
    rlimit saved{};
    void (*old_handler)(int) = SIG_DFL;
    explicit FileSizeLimit(rlim_t bytes) {
      getrlimit(RLIMIT_FSIZE, &saved);
      old_handler = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails, no signal
      rlimit limit = saved;
      limit.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, old_handler);
    }
  };
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 400; ++i) bytes.push_back(static_cast<uint8_t>(i % 0x70));
  Capture(bytes, keys::ForChar('n'), 2000);
  {
    // 20 lines of 16 items are 1,000 bytes; the 321st item finds room for one byte only.
    FileSizeLimit limit(1001);
    Run();
  }
  const std::string written = h.drive_c.Read("CAP.HEX");
  EXPECT_EQ(written, HexText({bytes.begin(), bytes.begin() + 320}));
  ASSERT_TRUE(snapped);
  EXPECT_EQ(shot.Text(1, 1, 38), "Total bytes received =             320");
  EXPECT_NE(shot.rows[25].find("Not enough disk space !"), std::string::npos);
  ExpectCardReleased();
}

}  // namespace
}  // namespace vz::tools
