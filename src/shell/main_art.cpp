// The main screen's background art: the "VuzOror II" logo in yellow block characters with
// green half-block strokes, the grey note columns, and on tall screens the green band with
// its blinking banner.
#include "shell/main_art.h"

#include <array>
#include <string>
#include <string_view>

namespace vz::shell {

namespace {

constexpr uint8_t kLogoAttr = 0x0E;    // yellow on black
constexpr uint8_t kStrokeAttr = 0x02;  // green on black
constexpr uint8_t kNoteAttr = 0x08;    // dark grey on black
constexpr uint8_t kBandAttr = 0x20;    // green
constexpr uint8_t kBannerAttr = 0xAE;  // blinking yellow on green
constexpr uint8_t kStrokeChar = 221;   // left half block
constexpr int kLogoWidth = 32;

// The logo's picture: '#' full block, '^' upper half, '_' lower half, 'g' a cell the green
// strokes fill (blank in the yellow layer), ' ' blank. Three blocks of five lines: "VUZ",
// "OROR" and "II".
constexpr std::array<std::string_view, 10> kLogoTop = {
    " ##    ##   g#    ##   ######## ", " ##    ##   g#    ##       _#^  ",
    " ^#_  _#^   g#    ##     _#^    ", "  ^#__#^    g#    ##   _#^      ",
    "    ^^       ^####^    ######## ", "  _###_ #####_   _###_ #####_   ",
    " ##   g# ##   g# ##   g# ##   g#", " ##   g# #####^  ##   g# #####^ ",
    " ##   g# ##  ^#_ ##   g# ##  ^#_", "  ^###^  ##   g#  ^###^  ##   g#",
};
constexpr std::array<std::string_view, 5> kLogoBottom = {
    "        ######    ######        ", "          g#        g#          ",
    "          g#        g#          ", "          g#        g#          ",
    "        ######    ######        ",
};
constexpr std::array<std::string_view, 3> kOrnament = {
    "^_^_#_^_^",
    "   ^#^   ",
    "    ^    ",
};

constexpr bool LinesAreWide(auto lines, std::size_t width) {
  for (auto line : lines) {
    if (line.size() != width) return false;
  }
  return true;
}
static_assert(LinesAreWide(kLogoTop, kLogoWidth) && LinesAreWide(kLogoBottom, kLogoWidth));
static_assert(LinesAreWide(kOrnament, 9));

uint8_t BlockChar(char c) {
  switch (c) {
    case '#':
      return 219;
    case '^':
      return 223;
    case '_':
      return 220;
    default:
      return ' ';
  }
}

std::string YellowLayer(std::string_view line) {
  std::string out;
  for (char c : line) out += static_cast<char>(BlockChar(c));
  return out;
}

// Writes the lines from first_row down, then the green strokes: each run of 'g' cells in a
// column is one stroke written downwards.
template <std::size_t N>
void DrawLogoBlock(toolkit::Screen& screen, const std::array<std::string_view, N>& lines,
                   int first_row, int first_col) {
  for (std::size_t i = 0; i < N; ++i) {
    screen.FastWrite(YellowLayer(lines[i]), first_row + static_cast<int>(i), first_col, kLogoAttr);
  }
  for (int col = 0; col < kLogoWidth; ++col) {
    std::size_t i = 0;
    while (i < N) {
      if (lines[i][static_cast<std::size_t>(col)] != 'g') {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < N && lines[i][static_cast<std::size_t>(col)] == 'g') ++i;
      screen.FastVert(std::string(i - start, static_cast<char>(kStrokeChar)),
                      first_row + static_cast<int>(start), first_col + col, kStrokeAttr);
    }
  }
}

// The note columns: 0Eh and 0Dh are the two note glyphs.
const std::string kNotesFirst = std::string("\x0E \x0D     \x0D  \x0E", 12);
const std::string kNotesSecond = std::string("\x0D \x0E     \x0E  \x0D", 12);

// The banner's own font: glyphs eight pixels high, shown two pixel rows to a cell with the
// half blocks, so four rows of cells. '#' is ink.
struct Glyph {
  char letter;
  std::array<std::string_view, 8> pixels;
};
constexpr std::array<Glyph, 10> kBannerFont = {{
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#....", "#####"}},
    {'A', {".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'J', {"....#", "....#", "....#", "....#", "....#", "#...#", "#...#", ".###."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "....#", "####."}},
    {'\'', {"#", "#", "#", ".", ".", ".", ".", "."}},
    {'.', {".", ".", ".", ".", ".", ".", "#", "#"}},
    {' ', {"..", "..", "..", "..", "..", "..", "..", ".."}},
    {'?', {"#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####"}},
}};

const Glyph& GlyphFor(char letter) {
  for (const auto& glyph : kBannerFont) {
    if (glyph.letter == letter) return glyph;
  }
  return kBannerFont.back();
}

// The banner's four rows of cells; glyphs are set one blank column apart.
std::array<std::string, 4> BannerRows(std::string_view text) {
  std::array<std::string, 4> rows;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const Glyph& glyph = GlyphFor(text[k]);
    const std::size_t width = glyph.pixels[0].size();
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t x = 0; x < width; ++x) {
        const bool top = glyph.pixels[2 * r][x] == '#';
        const bool bottom = glyph.pixels[2 * r + 1][x] == '#';
        rows[r] += static_cast<char>(top && bottom ? 219 : top ? 223 : bottom ? 220 : ' ');
      }
      if (k + 1 < text.size()) rows[r] += ' ';
    }
  }
  return rows;
}

}  // namespace

void DrawBackgroundArt(toolkit::Screen& screen) {
  const int rows = screen.Rows();
  const int logo_col = screen.CenterColumn(kLogoWidth);
  DrawLogoBlock(screen, kLogoTop, rows - 20, logo_col);
  DrawLogoBlock(screen, kLogoBottom, rows - 9, logo_col);
  for (std::size_t i = 0; i < kOrnament.size(); ++i) {
    screen.FastCenter(YellowLayer(kOrnament[i]), rows - 3 + static_cast<int>(i), kLogoAttr);
  }

  screen.FastVert(kNotesFirst, rows - 15, 20, kNoteAttr);
  screen.FastVert(kNotesFirst, rows - 18, 60, kNoteAttr);
  screen.FastVert(kNotesSecond, rows - 18, 10, kNoteAttr);
  screen.FastVert(kNotesSecond, rows - 15, 70, kNoteAttr);

  if (rows > 25) {
    const int band_row = rows / 2 - 2;
    screen.Fill(band_row, 1, 480, ' ', kBandAttr);
    const auto banner = BannerRows("EAT AT JOE'S...");
    for (std::size_t i = 0; i < banner.size(); ++i) {
      screen.FastCenter(banner[i], band_row + 1 + static_cast<int>(i), kBannerAttr);
    }
  }
}

}  // namespace vz::shell
