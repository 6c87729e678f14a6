// Number, date and time pictures.
#include "toolkit/pictures.h"

#include <cstdio>

namespace vz::toolkit {

std::string FormatNumber(std::string_view mask, int64_t value) {
  std::string out(mask.size(), ' ');
  // Digits of the magnitude, last first; computed without negating (INT64_MIN has no positive).
  std::string digits;
  int64_t rest = value;
  do {
    const int64_t d = rest % 10;
    digits.push_back(static_cast<char>('0' + (d < 0 ? -d : d)));
    rest /= 10;
  } while (rest != 0);
  const bool negative = value < 0;

  // Cells the digits take, from the right; then one more for the sign.
  size_t placed = 0;
  int first_digit_cell = -1;
  for (int i = static_cast<int>(mask.size()) - 1; i >= 0 && placed < digits.size(); --i) {
    if (mask[static_cast<size_t>(i)] == '#') {
      out[static_cast<size_t>(i)] = digits[placed++];
      first_digit_cell = i;
    }
  }
  const bool fits = placed == digits.size() && (!negative || first_digit_cell > 0);
  if (!fits) {
    for (size_t i = 0; i < mask.size(); ++i) out[i] = mask[i] == '#' ? '*' : mask[i];
    return out;
  }
  for (size_t i = 0; i < mask.size(); ++i) {
    const char m = mask[i];
    if (m == '#') continue;
    if (static_cast<int>(i) < first_digit_cell) {
      out[i] = m == ',' ? ' ' : m;  // a separator before the first digit stays blank
    } else {
      out[i] = m;
    }
  }
  // Positions left of the first digit that are '#' were never written: still blanks.
  if (negative) out[static_cast<size_t>(first_digit_cell - 1)] = '-';
  return out;
}

namespace {

std::string TwoColumns(int value, char pad) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%2d", value % 100);
  std::string s(buffer);
  if (pad == '0' && s[0] == ' ') s[0] = '0';
  return s;
}

int Hour12(int hour) {
  const int h = hour % 12;
  return h == 0 ? 12 : h;
}

}  // namespace

std::string FormatDateTime(std::string_view picture, const DateTime& when) {
  std::string out;
  size_t i = 0;
  const auto starts = [&](std::string_view token) {
    return picture.substr(i, token.size()) == token;
  };
  while (i < picture.size()) {
    if (starts("yyyy")) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%04d", when.year % 10000);
      out += buffer;
      i += 4;
    } else if (starts("yy")) {
      out += TwoColumns(when.year % 100, '0');
      i += 2;
    } else if (starts("MM")) {
      out += TwoColumns(when.month, ' ');
      i += 2;
    } else if (starts("dd")) {
      out += TwoColumns(when.day, '0');
      i += 2;
    } else if (starts("Hh")) {
      out += TwoColumns(Hour12(when.hour), ' ');
      i += 2;
    } else if (starts("hh")) {
      out += TwoColumns(Hour12(when.hour), '0');
      i += 2;
    } else if (starts("HH")) {
      out += TwoColumns(when.hour, '0');
      i += 2;
    } else if (starts("mm")) {
      out += TwoColumns(when.minute, '0');
      i += 2;
    } else if (starts("ss")) {
      out += TwoColumns(when.second, '0');
      i += 2;
    } else if (starts("te")) {
      out += when.hour < 12 ? "am" : "pm";
      i += 2;
    } else if (starts("t")) {
      out += when.hour < 12 ? 'a' : 'p';
      i += 1;
    } else {
      out += picture[i++];
    }
  }
  return out;
}

}  // namespace vz::toolkit
