// The about screen: its layout on 25 and 50 rows, the keyboard tune as recorded tones with the
// pressed key shown in every frame, keys typed meanwhile kept, the screen put back exactly.
#include "shell/about_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::shell {
namespace {

// Keeps the first presented frame whole, and for every frame the keys shown pressed.
class FrameRecorder : public pc::Display {
 public:
  explicit FrameRecorder(test::FakeClock& clock) : clock_(clock) {}
  void Present(const pc::Video& video, const pc::Mouse&) override {
    if (frames.empty()) first = video.cells();
    Frame frame{clock_.NowUs(), {}};
    for (int key = 0; key < 18; ++key) {
      if (video.at(8, 3 + 4 * key).attr == 0x07) frame.pressed.insert(key);
    }
    frames.push_back(frame);
  }
  struct Frame {
    uint64_t at_us;
    std::set<int> pressed;
  };
  std::vector<Frame> frames;
  std::vector<pc::Cell> first;

 private:
  test::FakeClock& clock_;
};

class AboutScreenTest : public ::testing::Test {
 protected:
  AboutScreenTest() : screen(machine) {
    machine.mouse.SetPresent(true);
    machine.mouse.Reset(25, 80);
    machine.mouse.Show();
  }
  pc::Cell First(int row, int col) const {
    return recorder.first[static_cast<size_t>((row - 1) * 80 + col - 1)];
  }
  std::string FirstText(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) out += static_cast<char>(First(row, c).ch);
    return out;
  }
  void ExpectFirst(int row, int col, const std::string& text, uint8_t attr) {
    EXPECT_EQ(FirstText(row, col, static_cast<int>(text.size())), text) << row << "," << col;
    for (int c = col; c < col + static_cast<int>(text.size()); ++c) {
      ASSERT_EQ(First(row, c).attr, attr) << row << "," << c;
    }
  }

  test::Headless h;
  FrameRecorder recorder{h.clock};
  pc::Machine machine{pc::World{&recorder, &h.input, &h.clock, &h.tones}};
  toolkit::Screen screen;
};

TEST_F(AboutScreenTest, LayoutRowsCountedFromTheBottom) {
  for (bool tall : {false, true}) {
    screen.SetFont8x8(tall);
    const int r = screen.Rows();
    recorder.frames.clear();
    ShowAbout(screen);
    ASSERT_FALSE(recorder.first.empty());
    SCOPED_TRACE(r);
    // The boxes: the upper one whole, the lower one hanging from its sides at row 5.
    const struct {
      int row, col;
      uint8_t ch;
    } corners[] = {{2, 2, 0xC9}, {2, 76, 0xBB}, {13, 2, 0xC8}, {13, 76, 0xBC},
                   {5, 2, 0xCC}, {5, 76, 0xB9}, {4, 2, 0xBA},  {8, 76, 0xBA}};
    for (const auto& c : corners) {
      EXPECT_EQ(First(c.row, c.col).ch, c.ch) << c.row << "," << c.col;
      EXPECT_EQ(First(c.row, c.col).attr, 0x0F) << c.row << "," << c.col;
    }
    std::string header;
    for (int col = 3; col <= 75; ++col) {
      if (First(2, col).attr == 0x4F) header += static_cast<char>(First(2, col).ch);
    }
    EXPECT_NE(header.find("VuzOror II"), std::string::npos) << header;

    // The title strip.
    ExpectFirst(3, 27, "\xF8 \xF8 \xF8 \xF8   \xFE \xFE \xFE \xFE \xFE   \xDF \xDF \xDF \xDF",
                0x0C);
    const uint8_t bars[] = {0x0C, 0x06, 0x0E, 0x0A, 0x09, 0x0D};
    for (int i = 0; i < 6; ++i) {
      for (int row : {3, 4}) {
        EXPECT_EQ(First(row, 4 + i).ch, 240);
        EXPECT_EQ(First(row, 4 + i).attr, bars[i]);
      }
    }
    ExpectFirst(3, 60, "\xDF \xDF \xDF \xDF \xDF", 0x07);
    std::string groups;
    for (int i = 0; i < 13; ++i) groups += "\xDB\xDB\xDB ";
    ExpectFirst(4, 15, groups, 0x07);

    // The keyboard: key 0 is down in the first frame, the others up.
    for (int key = 0; key < 18; ++key) {
      const int col = 3 + 4 * key;
      const std::string top = key == 0 ? " \xDB\xDB\xDD" : key == 17 ? "  \xDB\xDB" : "  \xDB\xDD";
      const uint8_t attr = key == 0 ? 0x07 : 0x0F;
      for (int row = 6; row <= 8; ++row) ExpectFirst(row, col, top, attr);
      for (int row = 9; row <= 12; ++row) ExpectFirst(row, col, " \xDB\xDB\xDB", attr);
    }

    // The release notes and the lines under them.
    const std::string first_note = FirstText(r - 11, 5, 72);
    EXPECT_NE(first_note.find("initial release"), std::string::npos) << first_note;
    EXPECT_NE(first_note.find("IME"), std::string::npos) << first_note;
    ExpectFirst(r - 11, 5, first_note, 0x2E);
    ExpectFirst(r - 10, 5,
                " It is a re-write of VuzOror. It adds many features not available       ", 0x2E);
    ExpectFirst(r - 9, 5,
                " before.  Mouse support has been provided for much of the interface.    ", 0x2E);
    ExpectFirst(r - 8, 5,
                " A text editor, browser, printer and other improvments.                 ", 0x2E);
    for (int row = r - 7; row <= r - 3; ++row) {
      EXPECT_NE(FirstText(row, 1, 80), std::string(80, ' ')) << row;
      for (int col = 1; col <= 80; ++col) {
        if (First(row, col).ch != ' ') {
          ASSERT_EQ(First(row, col).attr, 0x0F) << row << "," << col;
        }
      }
    }
    ExpectFirst(r - 1, 28, " 08/20/1991 V1.00 RELEASE ", 0x4E);
    ExpectFirst(r, 4, " Please read MOX_IME.DOC, your comments and findings are helpful & needed!",
                0xAE);
    recorder.first.clear();
  }
}

struct Press {
  unsigned hz;
  uint64_t ms;
};

// The tune as the about screen plays it, with the pause after each press group.
std::vector<std::pair<Press, uint64_t>> ExpectedTune() {
  const unsigned melody[] = {350,  950,  1550, 2150, 2950, 750,  1150, 1550,
                             2750, 1950, 950,  1550, 950,  2350, 1750};
  std::vector<std::pair<Press, uint64_t>> tune;
  const auto add = [&](unsigned hz, uint64_t ms) { tune.push_back({{hz, ms}, 0}); };
  const auto glissando = [&](uint64_t ms, uint64_t pause) {
    for (unsigned hz = 50; hz <= 3550; hz = hz == 50 ? 350 : hz + 200) add(hz, ms);
    for (unsigned hz = 3350; hz >= 350; hz -= 200) add(hz, ms);
    add(50, ms);
    tune.back().second = pause;
  };
  add(50, 20);
  for (unsigned hz : melody) add(hz, 50);
  for (uint64_t ms : {10, 5, 2, 1}) glissando(ms, 100);
  for (unsigned hz : melody) add(hz, 50);
  for (uint64_t ms : {1, 2, 3, 7}) glissando(ms, 150);
  add(3550, 20);
  return tune;
}

int KeyOf(unsigned hz) {
  return hz == 50 ? 0 : (static_cast<int>(hz) / 50 - 3) / 4;
}

TEST_F(AboutScreenTest, TuneAsRecordedTonesWithThePressedKeyShown) {
  const uint64_t start = h.clock.NowUs();
  ShowAbout(screen);
  const auto tune = ExpectedTune();
  ASSERT_EQ(tune.size(), 1u + 15 + 4 * 35 + 15 + 4 * 35 + 1);
  ASSERT_EQ(h.tones.tones.size(), 2 * tune.size());
  uint64_t t = start;
  for (size_t i = 0; i < tune.size(); ++i) {
    const auto& [press, pause] = tune[i];
    SCOPED_TRACE("press " + std::to_string(i) + " at " + std::to_string(press.hz) + " Hz");
    const auto& on = h.tones.tones[2 * i];
    const auto& off = h.tones.tones[2 * i + 1];
    EXPECT_EQ(on.freq_hz, press.hz);
    EXPECT_EQ(on.at_us, t);
    EXPECT_EQ(off.freq_hz, 0u);
    EXPECT_EQ(off.at_us, t + press.ms * 1000);
    // The frame shown while the tone sounds has exactly this key down.
    bool seen = false;
    for (const auto& frame : recorder.frames) {
      if (frame.at_us != t) continue;
      seen = true;
      EXPECT_EQ(frame.pressed, std::set<int>{KeyOf(press.hz)});
    }
    EXPECT_TRUE(seen);
    t += 2 * press.ms * 1000 + pause * 1000;
  }
  EXPECT_EQ(h.clock.NowUs(), t);
  EXPECT_EQ(t - start, 6'250'000u);  // about six seconds
}

TEST_F(AboutScreenTest, KeysTypedDuringTheTuneStayForTheMenu) {
  h.Key(pc::keys::kEnter, 1000).Key(pc::keys::kEsc, 4000);
  const uint64_t start = h.clock.NowUs();
  ShowAbout(screen);
  EXPECT_EQ(h.clock.NowUs() - start, 6'250'000u);  // not cut short
  ASSERT_TRUE(machine.KeyWaiting());
  EXPECT_EQ(machine.ReadKey(), pc::keys::kEnter);
  EXPECT_EQ(machine.ReadKey(), pc::keys::kEsc);
}

TEST_F(AboutScreenTest, ScreenWindowAndCursorComeBackExactly) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      machine.video.at(row - 1, col - 1) = {static_cast<uint8_t>(row * 7 + col),
                                            static_cast<uint8_t>(row + 3 * col)};
    }
  }
  const auto before = machine.video.cells();
  screen.SetWindow({5, 6, 40, 20});
  screen.GotoXY(7, 3);
  screen.SetTextAttr(0x1E);
  ShowAbout(screen);
  EXPECT_TRUE(machine.video.cells() == before);
  EXPECT_EQ(screen.window(), (toolkit::Rect{5, 6, 40, 20}));
  EXPECT_EQ(screen.WhereX(), 7);
  EXPECT_EQ(screen.WhereY(), 3);
  EXPECT_EQ(screen.TextAttr(), 0x1E);
  EXPECT_TRUE(machine.mouse.visible());
  EXPECT_FALSE(h.tones.tones.empty());
}

TEST_F(AboutScreenTest, NothingWhenTheScreenCannotBeSaved) {
  screen.Fill(1, 1, 2000, 'x', 0x71);
  const auto before = machine.video.cells();
  screen.SetSaveMemory(100);
  const uint64_t start = h.clock.NowUs();
  ShowAbout(screen);
  EXPECT_TRUE(machine.video.cells() == before);
  EXPECT_TRUE(h.tones.tones.empty());
  EXPECT_EQ(h.clock.NowUs(), start);
  EXPECT_TRUE(recorder.frames.empty());
  EXPECT_TRUE(machine.mouse.visible());
}

}  // namespace
}  // namespace vz::shell
