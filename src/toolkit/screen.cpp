#include "toolkit/screen.h"

namespace vz::toolkit {

void Screen::FastWrite(std::string_view text, int row, int col, uint8_t attr) {
  auto& video = machine_.video;
  if (row < 1 || row > video.rows()) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = col - 1 + static_cast<int>(i);
    if (c < 0) continue;
    if (c >= video.columns()) break;
    video.at(row - 1, c) = {static_cast<uint8_t>(text[i]), attr};
  }
}

}  // namespace vz::toolkit
