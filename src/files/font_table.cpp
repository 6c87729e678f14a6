// The font rows of the font choice and their sending.
#include <array>

#include "files/font_choice.h"

namespace vz::files {

namespace {

using S = PrinterSequence;

struct FontRow {
  std::string_view text;
  std::array<PrinterSequence, 4> sequences;
  std::size_t count;
};

constexpr std::array<FontRow, kFontCount> kFonts{{
    {" 10 Pitch Draft", {S::kPica}, 1},
    {" 10 Pitch Bold", {S::kPica, S::kDoubleStrike}, 2},
    {" 10 Pitch Italic", {S::kPica, S::kItalic}, 2},
    {" 10 Pitch Bold/Italic ", {S::kPica, S::kItalic, S::kDoubleStrike}, 3},
    {" 12 Pitch Draft", {S::kElite}, 1},
    {" 12 Pitch Bold", {S::kElite, S::kDoubleStrike}, 2},
    {" 12 Pitch Italic", {S::kElite, S::kItalic}, 2},
    {" 12 Pitch Bold/Italic ", {S::kElite, S::kItalic, S::kDoubleStrike}, 3},
    {" 17 Pitch Draft", {S::kCondensed}, 1},
    {" 17 Pitch Bold", {S::kCondensed, S::kDoubleStrike}, 2},
    {" 17 Pitch Italic", {S::kCondensed, S::kItalic}, 2},
    {" 17 Pitch Bold/Italic ", {S::kCondensed, S::kItalic, S::kDoubleStrike}, 3},
    {" 20 Pitch Draft", {S::kCondensed, S::kElite}, 2},
    {" 20 Pitch Bold", {S::kCondensed, S::kElite, S::kDoubleStrike}, 3},
    {" 20 Pitch Italic", {S::kCondensed, S::kElite, S::kItalic}, 3},
    {" 20 Pitch Bold/Italic ", {S::kCondensed, S::kElite, S::kItalic, S::kDoubleStrike}, 4},
    {"  5 Pitch Draft", {S::kDoubleWidth}, 1},
    {"  5 Pitch Bold", {S::kDoubleWidth, S::kDoubleStrike}, 2},
    {"  5 Pitch Italic", {S::kDoubleWidth, S::kItalic}, 2},
    {"  5 Pitch Bold/Italic ", {S::kDoubleWidth, S::kItalic, S::kDoubleStrike}, 3},
}};

bool ValidItem(int item) {
  return item >= 1 && item <= kFontCount;
}

}  // namespace

std::string_view FontText(int item) {
  return ValidItem(item) ? kFonts[static_cast<std::size_t>(item - 1)].text : std::string_view();
}

std::span<const PrinterSequence> FontSequences(int item) {
  if (!ValidItem(item)) return {};
  const FontRow& row = kFonts[static_cast<std::size_t>(item - 1)];
  return std::span<const PrinterSequence>(row.sequences.data(), row.count);
}

FontChoice SendFont(console::Console& console, PrinterOutput& out, int item) {
  if (!CheckPrinter(console.machine(), pc::Lpt::kLpt1, console.alert_message)) {
    console::ShowAlertScreen(console);
    return FontChoice::kNotReady;
  }
  bool ok = Send(out, PrinterSequence::kReset);
  for (const PrinterSequence s : FontSequences(item)) ok = ok && Send(out, s);
  // The font reaches a collecting printer (a print queue) at once.
  out.Flush();
  if (!ok) {
    if (CheckPrinter(console.machine(), pc::Lpt::kLpt1, console.alert_message)) {
      console.alert_message = "Printer write failed: font not set";
    }
    console::ShowAlertScreen(console);
    return FontChoice::kNotReady;
  }
  return FontChoice::kSent;
}

}  // namespace vz::files
