// The terminal input over a pipe: bytes become keys and mouse events in the BIOS buffer and
// the mouse driver, in order, also when the buffer fills up.
#include "host/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/mouse.h"
#include "support/headless.h"

namespace vz::host {
namespace {

namespace k = pc::keys;

// A pipe made before the input that reads it.
struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2] = {-1, -1};
};

class TerminalInputTest : public ::testing::Test {
 protected:
  void SetUp() override { mouse_.Reset(25, 80); }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::vector<uint16_t> TakeKeys() {
    std::vector<uint16_t> keys;
    while (!keyboard_.Empty()) keys.push_back(keyboard_.Pop());
    return keys;
  }

  Pipe pipe_;
  int* fds_ = pipe_.fds;
  test::FakeClock clock_;
  std::string written_;
  TerminalInput input_{fds_[0], clock_, [this](std::string_view b) { written_ += b; }};
  pc::Keyboard keyboard_;
  pc::Mouse mouse_;
};

// A paste longer than the buffer is one burst, so the program beeps once for all its keys
// that mean nothing, not once for every buffer's worth; a key typed later starts a new one.
TEST_F(TerminalInputTest, KeysHeldBehindAFullBufferBelongToTheBurst) {
  const std::string paste(200, 'x');
  Send(paste);
  input_.Pump(keyboard_, mouse_, 0);
  keyboard_.Pop();  // the key that beeps
  keyboard_.MarkBurst();
  for (size_t i = 1; i < paste.size(); ++i) {
    if (keyboard_.Empty()) input_.Pump(keyboard_, mouse_, 0);
    ASSERT_FALSE(keyboard_.Empty()) << "key " << i;
    keyboard_.Pop();
    ASSERT_TRUE(keyboard_.LastReadInBurst()) << "key " << i;
  }
  Send("y");
  input_.Pump(keyboard_, mouse_, 0);
  keyboard_.Pop();
  EXPECT_FALSE(keyboard_.LastReadInBurst());
}

TEST_F(TerminalInputTest, BytesBecomeKeysInOrder) {
  Send("a\x1b[A\x1b[1;5Q\r");
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_EQ(TakeKeys(), (std::vector<uint16_t>{k::Letter('a'), k::kUp, k::kCtrlF2, k::kEnter}));
}

TEST_F(TerminalInputTest, KeysWaitWhileTheBufferIsFull) {
  const std::string text = "abcdefghijklmnopqrst";  // 20 keys for a 15-key buffer
  Send(text);
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_TRUE(keyboard_.Full());
  EXPECT_EQ(input_.backlog(), text.size() - pc::Keyboard::kCapacity);
  std::vector<uint16_t> keys = TakeKeys();
  Send("u");
  input_.Pump(keyboard_, mouse_, 0);
  for (uint16_t key : TakeKeys()) keys.push_back(key);
  std::vector<uint16_t> expected;
  for (char c : text + "u") expected.push_back(k::Letter(c));
  EXPECT_EQ(keys, expected);
}

TEST_F(TerminalInputTest, LoneEscArrivesOnceItsTimeoutHasPassed) {
  Send("\x1b");
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_TRUE(keyboard_.Empty());
  clock_.AdvanceUs(KeyDecoder::kDefaultEscTimeoutUs);
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_EQ(TakeKeys(), std::vector<uint16_t>{k::kEsc});
}

TEST_F(TerminalInputTest, MouseReportsMoveThePointerAndRecordPresses) {
  mouse_.SetPresent(true);
  Send("\x1b[<35;12;6M\x1b[<0;12;6M\x1b[<2;12;6M\x1b[<2;12;6m\x1b[<0;12;6m");
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_EQ(mouse_.row(), 5);
  EXPECT_EQ(mouse_.col(), 11);
  EXPECT_EQ(mouse_.buttons(), 0);
  ASSERT_TRUE(mouse_.PressWaiting());
  EXPECT_EQ(mouse_.TakePress(), pc::buttons::kLeft);
  ASSERT_TRUE(mouse_.PressWaiting());
  EXPECT_EQ(mouse_.TakePress(), pc::buttons::kBoth);
  EXPECT_FALSE(mouse_.PressWaiting());
}

TEST_F(TerminalInputTest, MouseReportsAreSwitchedOnOnlyWithTheDriverPresent) {
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_EQ(written_, "");
  mouse_.SetPresent(true);
  input_.Pump(keyboard_, mouse_, 0);
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_EQ(written_, "\x1b[?1003h\x1b[?1006h");
  mouse_.SetPresent(false);
  input_.Pump(keyboard_, mouse_, 0);
  EXPECT_EQ(written_, "\x1b[?1003h\x1b[?1006h\x1b[?1003l\x1b[?1006l");
}

TEST_F(TerminalInputTest, AClosedTerminalEndsTheWait) {
  Send("x");
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_THROW(input_.Pump(keyboard_, mouse_, 0), TerminalClosed);
}

TEST_F(TerminalInputTest, AWaitReturnsAsSoonAsAKeyIsThere) {
  Send("z");
  input_.Pump(keyboard_, mouse_, 60'000);  // would hang the test if it waited the full time
  EXPECT_EQ(TakeKeys(), std::vector<uint16_t>{k::Letter('z')});
}

}  // namespace
}  // namespace vz::host
