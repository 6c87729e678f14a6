// The headless machine every test runs on: a fake display that keeps what was presented,
// scripted keys and mouse that fail the test when they run out, a fake clock that never
// sleeps, recorded tones, and a temporary folder for files.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/world.h"

namespace vz::test {

// Thrown when the program waits for input the script no longer has.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for a key, but the script has no more") {}
};

class FakeClock : public pc::Clock {
 public:
  uint64_t NowUs() override { return now_us_; }
  void WaitUntilUs(uint64_t t_us) override {
    if (t_us > now_us_) now_us_ = t_us;
  }
  void AdvanceUs(uint64_t us) { now_us_ += us; }

 private:
  uint64_t now_us_ = 1'000'000;
};

class FakeDisplay : public pc::Display {
 public:
  void Present(const pc::Video& video, const pc::Mouse& mouse) override;
  int presents = 0;
  std::vector<pc::Cell> last;  // cells as presented, pointer included
  int last_rows = 0;
  // With keep_all set, every presented picture is kept too, oldest first.
  bool keep_all = false;
  std::vector<std::vector<pc::Cell>> all;
};

struct ScriptStep {
  enum class Kind { kKey, kMove, kButtons } kind;
  uint16_t key = 0;
  int row = 0, col = 0;  // 0-based cell
  uint8_t buttons = 0;
  uint64_t not_before_us = 0;  // the step arrives when the clock has reached this time
};

class ScriptedInput : public pc::InputSource {
 public:
  explicit ScriptedInput(FakeClock& clock) : clock_(clock) {}
  void Pump(pc::Keyboard& keyboard, pc::Mouse& mouse, int wait_ms) override;

  void Add(ScriptStep step) { steps_.push_back(step); }
  bool Exhausted() const { return steps_.empty(); }
  size_t Remaining() const { return steps_.size(); }

 private:
  bool Deliver(pc::Keyboard& keyboard, pc::Mouse& mouse);
  FakeClock& clock_;
  std::deque<ScriptStep> steps_;
};

struct Tone {
  uint64_t at_us;
  unsigned freq_hz;
};

class ToneRecorder : public pc::ToneSink {
 public:
  void Tone(uint64_t at_us, unsigned freq_hz) override { tones.push_back({at_us, freq_hz}); }
  // Number of times the speaker was switched on at this frequency.
  int CountOn(unsigned freq_hz) const;
  std::vector<test::Tone> tones;
};

// A temporary folder removed when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder, creating folders on the way.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

class Headless {
 public:
  explicit Headless(pc::Adapter adapter = pc::Adapter::kVga, bool mouse_present = true);

  FakeClock clock;
  FakeDisplay display;
  ScriptedInput input{clock};
  ToneRecorder tones;
  TempDir drive_c;
  pc::Machine machine;

  // Script: keys, typed text (each character its keystroke), mouse.
  Headless& Key(uint16_t key, uint64_t after_ms = 0);
  Headless& Type(const std::string& text);
  // 1-based like the screen texts; after_ms holds the step back as Key does.
  Headless& MoveMouse(int row1, int col1, uint64_t after_ms = 0);
  Headless& Buttons(uint8_t down, uint64_t after_ms = 0);  // pc::buttons mask, 0 to release
  Headless& Click(int row1, int col1, uint8_t button = 1);  // move, press, release

  // The program's cells, 1-based row and column. Text of a row with code-page-437 glyphs
  // outside ASCII shown as their UTF-8 form.
  std::string Row(int row1) const;
  std::string Text(int row1, int col1, int length) const;
  uint8_t Attr(int row1, int col1) const;
  uint8_t Char(int row1, int col1) const;
  std::string Screen() const;  // all rows, for failure messages
};

// UTF-8 form of a code-page-437 code, for readable expectations.
std::string Cp437ToUtf8(uint8_t code);

}  // namespace vz::test
