// Turns the bytes a terminal sends into BIOS keystrokes and mouse events: escape sequences
// of the common terminal types, UTF-8 text in code page 437, and SGR mouse reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::host {

struct InputEvent {
  enum class Kind { kKey, kMouse };
  Kind kind = Kind::kKey;
  uint16_t key = 0;  // kKey: scan code in the high byte, character in the low byte
  int row = 0;       // kMouse: the cell under the pointer, counted from 0
  int col = 0;
  uint8_t buttons = 0;  // kMouse: pc::buttons held after this report
  bool operator==(const InputEvent&) const = default;
};

class KeyDecoder {
 public:
  // A lone Esc is told from the start of a sequence by the pause after it.
  static constexpr uint64_t kDefaultEscTimeoutUs = 25'000;
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 50;

  explicit KeyDecoder(uint64_t esc_timeout_us = kDefaultEscTimeoutUs)
      : esc_timeout_us_(esc_timeout_us) {}

  // Bytes that arrived at now_us. Complete keys and reports are appended to out; the start
  // of a sequence waits for the rest until the Esc timeout has passed.
  void Feed(std::string_view bytes, uint64_t now_us, std::vector<InputEvent>& out);
  // No bytes came until now_us: an Esc or a sequence left waiting past the timeout is settled.
  void Tick(uint64_t now_us, std::vector<InputEvent>& out);
  // When the bytes held back will be settled, if any are.
  std::optional<uint64_t> Deadline() const;

  // Mouse rows are clamped below this (the pointer cannot leave the screen).
  void SetRows(int rows) { rows_ = rows < 1 ? 1 : rows; }

 private:
  // Decodes one unit at the front of s: its length, or 0 when it may still be incomplete.
  size_t DecodeOne(std::string_view s, std::vector<InputEvent>& out);
  size_t DecodeEscape(std::string_view s, std::vector<InputEvent>& out);
  size_t DecodeCsi(std::string_view s, std::vector<InputEvent>& out);
  size_t DecodeSs3(std::string_view s, std::vector<InputEvent>& out);
  size_t DecodeUtf8(std::string_view s, std::vector<InputEvent>& out);
  void Mouse(int code, int x, int y, bool release, std::vector<InputEvent>& out);
  void Settle(std::vector<InputEvent>& out);
  void Drain(std::vector<InputEvent>& out);

  uint64_t esc_timeout_us_;
  std::string pending_;
  uint64_t last_byte_us_ = 0;
  uint8_t held_ = 0;
  int rows_ = kMaxRows;
};

}  // namespace vz::host
