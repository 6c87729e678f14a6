#include "support/headless.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pc/keys.h"

namespace vz::test {

void FakeDisplay::Present(const pc::Video& video, const pc::Mouse& mouse) {
  ++presents;
  last = video.cells();
  last_rows = video.rows();
  if (mouse.visible() && video.Contains(mouse.row(), mouse.col())) {
    auto& cell = last[static_cast<size_t>(mouse.row() * video.columns() + mouse.col())];
    const uint16_t shown = mouse.PointerCell(static_cast<uint16_t>(cell.attr << 8 | cell.ch));
    cell = {static_cast<uint8_t>(shown & 0xFF), static_cast<uint8_t>(shown >> 8)};
  }
  if (keep_all) all.push_back(last);
}

bool ScriptedInput::Deliver(pc::Keyboard& keyboard, pc::Mouse& mouse) {
  bool moved = false;
  while (!steps_.empty() && steps_.front().not_before_us <= clock_.NowUs()) {
    const ScriptStep& step = steps_.front();
    if (step.kind == ScriptStep::Kind::kKey) {
      if (!keyboard.Push(step.key)) break;
    } else if (step.kind == ScriptStep::Kind::kMove) {
      mouse.MoveTo(step.row, step.col);
    } else {
      mouse.SetButtons(step.buttons);
    }
    steps_.pop_front();
    moved = true;
  }
  return moved;
}

void ScriptedInput::Pump(pc::Keyboard& keyboard, pc::Mouse& mouse, int wait_ms) {
  if (Deliver(keyboard, mouse) || wait_ms <= 0) return;
  if (steps_.empty()) throw ScriptExhausted();
  // Nothing due yet: the wait passes on the fake clock.
  clock_.WaitUntilUs(std::min(steps_.front().not_before_us,
                              clock_.NowUs() + static_cast<uint64_t>(wait_ms) * 1000));
  Deliver(keyboard, mouse);
}

int ToneRecorder::CountOn(unsigned freq_hz) const {
  int n = 0;
  for (const auto& t : tones) n += t.freq_hz == freq_hz ? 1 : 0;
  return n;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vz-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << bytes;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Headless::Headless(pc::Adapter adapter, bool mouse_present)
    : machine(pc::World{&display, &input, &clock, &tones}) {
  machine.video.SetAdapter(adapter);
  machine.mouse.SetPresent(mouse_present);
  machine.mouse.Reset(machine.video.rows(), machine.video.columns());
  // The temporary folder is drive C:, current at its root.
  machine.dos.Mount('C', drive_c.path(), pc::DriveMedia::kFixed, "DRIVE_C");
  machine.dos.SetCurrentDrive('C');
}

Headless& Headless::Key(uint16_t key, uint64_t after_ms) {
  input.Add({ScriptStep::Kind::kKey, key, 0, 0, 0, clock.NowUs() + after_ms * 1000});
  return *this;
}

Headless& Headless::Type(const std::string& text) {
  for (char c : text) Key(pc::keys::ForChar(c));
  return *this;
}

Headless& Headless::MoveMouse(int row1, int col1, uint64_t after_ms) {
  input.Add({ScriptStep::Kind::kMove, 0, row1 - 1, col1 - 1, 0, clock.NowUs() + after_ms * 1000});
  return *this;
}

Headless& Headless::Buttons(uint8_t down, uint64_t after_ms) {
  input.Add({ScriptStep::Kind::kButtons, 0, 0, 0, down, clock.NowUs() + after_ms * 1000});
  return *this;
}

Headless& Headless::Click(int row1, int col1, uint8_t button) {
  return MoveMouse(row1, col1).Buttons(button).Buttons(0);
}

std::string Cp437ToUtf8(uint8_t code) {
  // Box drawing and the few glyphs tests look for; others as '?'.
  static const char* const kHigh[128] = {
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
      "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
      "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
      "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
      "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
      "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
      "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
      "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};
  static const char* const kLow[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                       "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                       "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  if (code < 32) return kLow[code];
  if (code == 127) return "⌂";
  if (code < 128) return std::string(1, static_cast<char>(code));
  return kHigh[code - 128];
}

std::string Headless::Row(int row1) const { return Text(row1, 1, machine.video.columns()); }

std::string Headless::Text(int row1, int col1, int length) const {
  std::string out;
  for (int c = col1 - 1; c < col1 - 1 + length && c < machine.video.columns(); ++c) {
    out += Cp437ToUtf8(machine.video.at(row1 - 1, c).ch);
  }
  return out;
}

uint8_t Headless::Attr(int row1, int col1) const {
  return machine.video.at(row1 - 1, col1 - 1).attr;
}

uint8_t Headless::Char(int row1, int col1) const { return machine.video.at(row1 - 1, col1 - 1).ch; }

std::string Headless::Screen() const {
  std::string out;
  for (int r = 1; r <= machine.video.rows(); ++r) {
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%2d|", r);
    out += prefix + Row(r) + "|\n";
  }
  return out;
}

}  // namespace vz::test
