// The font choice for the Epson printer: the 20 pitch and style rows, and the pick list that
// sends the chosen row's sequences after a reset.
#pragma once

#include <span>
#include <string_view>

#include "console/console.h"
#include "files/printer_output.h"

namespace vz::files {

inline constexpr int kFontCount = 20;

// The text row n (1-20) shows in the list (" 20 Pitch Bold").
std::string_view FontText(int item);
// The sequences row n sends after the reset, in order.
std::span<const PrinterSequence> FontSequences(int item);

// How a font choice ended.
enum class FontChoice {
  kSent,        // the printer was ready: reset and the row's sequences sent
  kNotReady,    // the alert was shown; nothing sent
  kNoChoice,    // Esc: "No choice was made"; nothing sent
  kListFailed,  // the list could not be created: the program ends with exit code 0
};

// Checks the printer and sends the reset sequence and row item's sequences when it is
// ready; shows the alert when it is not.
FontChoice SendFont(console::Console& console, PrinterOutput& out, int item);

// The pick list " Font for printer " of the 20 rows, its window from (10,7) to (31,10); a
// choice goes to SendFont, Esc writes "No choice was made" as a line of plain output. When
// the list cannot be created it writes "Failed to Init PickList,  Status = N" and returns
// kListFailed: the caller then ends the program with exit code 0.
FontChoice ChooseFont(console::Console& console, PrinterOutput& out);

}  // namespace vz::files
