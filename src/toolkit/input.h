// Keys and mouse presses read as one stream of 16-bit codes: a keystroke as the BIOS gives it,
// a press of the left, right or both buttons as EF00h, EE00h or ED00h, with the cell where
// the pointer was.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace vz::toolkit {

// Which components take mouse input, and whether presses are read at all. The start-up mouse
// set-up switches these on; components look at their flag when they run.
struct MouseSupport {
  bool events = false;  // presses are read as key codes (off: presses are left alone)
  bool menu = false;
  bool editor = false;
  bool browser = false;
  bool pick_list = false;
};

// The code for a mouse press of these buttons (pc::buttons mask): left EF00h, right EE00h,
// both ED00h.
uint16_t ButtonCode(uint8_t buttons);
bool IsButtonCode(uint16_t code);

class Input {
 public:
  explicit Input(pc::Machine& machine) : machine_(machine) {}

  MouseSupport& mouse() { return mouse_; }
  const MouseSupport& mouse() const { return mouse_; }

  // True when a key, or (with mouse events on) a button press, is waiting. Consumes nothing.
  bool KeyOrButtonWaiting();
  // Waits for and returns the next key, or a button press as its code when mouse events are
  // on. Keys waiting come before presses.
  uint16_t ReadKeyOrButton();
  // Waits for a key only; presses stay waiting.
  uint16_t ReadKey() { return machine_.ReadKey(); }
  // Where the pointer was when the last button code was read, 1-based.
  int click_row() const { return click_row_; }
  int click_col() const { return click_col_; }
  // Pointer position now, 1-based.
  int MouseRow() const { return machine_.mouse.row() + 1; }
  int MouseCol() const { return machine_.mouse.col() + 1; }
  // The press last read as a button code: still held (a drag goes on), or the cell where its
  // buttons came up, 1-based.
  bool ClickHeld() const { return !machine_.mouse.press_released(); }
  int release_row() const { return machine_.mouse.release_row() + 1; }
  int release_col() const { return machine_.mouse.release_col() + 1; }
  // Shows the screen and lets the pointer move for at most wait_ms (a drag in progress).
  void WaitForPointer(int wait_ms) { machine_.WaitForInput(wait_ms); }

  // Removes every waiting key and press.
  void Flush();

 private:
  pc::Machine& machine_;
  MouseSupport mouse_;
  int click_row_ = 0;
  int click_col_ = 0;
};

}  // namespace vz::toolkit
