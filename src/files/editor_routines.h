// The routines the program installs in the kit's editor and browser, all on the top two rows
// and in the program's colours: the message row (row 1) with its messages, questions and the
// pending-prefix display, and the editor's status line (row 2). The text editor, the file
// browser and ScanEdit share them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "toolkit/text_editor.h"

namespace vz::files {

// The row the messages and questions use, and the editor's status row.
constexpr int kMessageRow = 1;
constexpr int kStatusRow = 2;

// Pair 7 (message row, browser status line) and pair 4 (editor status line) for this display.
uint8_t MessageLineAttr(console::Console& console);
uint8_t StatusLineAttr(console::Console& console);

// Blanks row 1: 80 blanks in pair 7.
void ClearMessageLine(console::Console& console);

// The editor's message: " " + text + ". press a key..." on row 1 in pair 7 with the normal
// cursor two columns after it; waits for a key, blanks row 1, puts the cursor back.
void EditorMessage(console::Console& console, std::string_view text);
// The browser's message: row 1 blanked, " " + text + ". Press any key..." in pair 7, the
// normal cursor right after it; waits for a key; the cursor goes back.
void BrowserMessage(console::Console& console, std::string_view text);

// A line of text on a cleared screen ("Insufficient memory", "Error reading " + name).
void MessageOnClearedScreen(console::Console& console, std::string_view text);

// The one-line question on row 1: " " + prompt and a field of field_length characters (the
// field narrower when both would pass column 80). clear_on_first_char and upper_case switch
// those line-editor options. False on Esc (text as it was).
bool TextQuestion(console::Console& console, std::string_view prompt, int field_length,
                  bool clear_on_first_char, bool upper_case, std::string& text);

// The yes/no question on row 1, Y or N proposed; with all_quit the prompt gets " (Y/N/A/Q)"
// and A and Q are accepted too. Esc and Q give kQuit.
toolkit::YesNo YesNoQuestion(console::Console& console, std::string_view prompt, bool yes,
                             bool all_quit);

// The file-name question: the text question on the name, then with confirm_overwrite the
// question "file exists, overwrite ?" for a plain file of that name (go ahead only on Yes);
// otherwise a name that must exist and does not gives the message "file not found!".
bool FileNameQuestion(console::Console& console, std::string_view prompt,
                      std::string_view default_extension, int field_length, bool must_exist,
                      bool confirm_overwrite, std::string& name);

// The pending-prefix display at row 1, column 1 in pair 7: "^K" for a pending Ctrl+K, "+ "
// for another pending key, two blanks when nothing is pending.
void ShowPrefix(console::Console& console, bool pending, uint16_t prefix);
// The same as a command table's prefix indicator (context: the Console).
void PrefixIndicator(void* console, bool pending, uint16_t prefix);

// The 80 characters of the editor's status line for this status and file name.
std::string EditorStatusLine(const toolkit::EditorStatus& status, std::string_view file_name);
// The status routine: takes a new file name of the editor (upper-cased) into
// editor_file_name, then writes the status line on row 2 in pair 4 with the pointer hidden.
void WriteEditorStatus(console::Console& console, toolkit::TextEditor& editor,
                       std::string& editor_file_name);

// Installs all of the above in an editor: status, message, text, yes/no and file-name
// questions, and the prefix display on its command table.
void InstallEditorRoutines(console::Console& console, toolkit::TextEditor& editor,
                           std::string& editor_file_name);

// Upper case of a file name as the status line shows it.
std::string UpperName(std::string_view name);

}  // namespace vz::files
