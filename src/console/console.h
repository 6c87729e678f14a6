// The console services every tool uses: the one-line prompt, the beep, emptying the keyboard,
// the mouse set-up, the red alert screen and the creation of a new file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "toolkit/kit.h"

namespace vz::console {

// What the console keeps for the whole run: the kit and the alert message. The program owns
// one and passes it by reference.
struct Console {
  explicit Console(pc::Machine& machine) : kit(machine) {}
  pc::Machine& machine() { return kit.machine; }
  toolkit::Screen& screen() { return kit.screen; }
  toolkit::Input& input() { return kit.input; }

  toolkit::Kit kit;
  // AlertMessage: the printer check leaves its status text here; ShowAlertScreen shows it.
  // At most kMaxAlertMessage characters are shown.
  std::string alert_message;
  static constexpr std::size_t kMaxAlertMessage = 255;
  // EditorFileName: the file in the text editor (upper case, at most 79 characters), shown on
  // the editor's status line; the text editor and ScanEdit set it.
  std::string editor_file_name;
};

// Draws the prompt at (row, col) in black on red and an editing field after it; the proposed
// text is edited with letters upper-cased. Enter stores the edited text (blanks trimmed)
// into text; Esc leaves it exactly as it was. A printable first key replaces the proposal, an
// editing key first keeps it. max_length is capped at 254; the field shows max_length + 1
// columns when width >= max_length, else width columns scrolling sideways. Afterwards the row
// is blanked from col to its end (character 0 in 07h).
void PromptLine(Console& console, std::string_view prompt, std::string& text, uint8_t row,
                uint8_t col, uint8_t max_length, uint8_t width);

// count tones of 4000 Hz for 10 ms each, back to back; 0 or less is silent.
void Beep(pc::Machine& machine, int16_t count);

// Removes every waiting keystroke without waiting (and any waiting mouse press, so the click
// that ended a wait does not reach the next menu).
void FlushKeyboard(Console& console);

// True when a key or mouse button press is waiting; consumes nothing.
bool KeyOrButtonWaiting(Console& console);

// Waits until KeyOrButtonWaiting, without consuming; presents the screen meanwhile.
void WaitForKeyOrButton(Console& console);

// Once at start-up: with a mouse driver present, the note pointer in pair 31 of
// StandardColors, shown, ranged over the whole screen, and mouse support on for the menu,
// editor, browser and pick lists and for reading presses. Without a mouse nothing changes.
void SetUpMouse(Console& console);

// The red full-screen alert with console.alert_message, until a key or click (which is
// discarded); the screen is cleared afterwards and the pointer shown.
void ShowAlertScreen(Console& console);

// Creates the file called name as an empty file, asking first when it exists and letting the
// user correct a bad name; Esc leaves. On success current receives the name. drive is not
// used (kept for the callers' sake). Works through the machine's DOS services.
void CreateNewFile(Console& console, std::string& name, char& drive, std::string& current);

}  // namespace vz::console
