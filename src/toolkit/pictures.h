// Number, date and time pictures: "###,###,###" style masks for numbers, and date and time
// pictures such as "MM/dd/yyyy", "Hh:mm te" and "hh:mmt".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/calendar.h"

namespace vz::toolkit {

// Formats a number through a mask of '#' digit positions and ',' separators, as wide as the
// mask. Digits fill the '#' positions from the right; a comma shows only between two digits;
// the positions before the first digit, commas included, are blanks. A negative number gets a
// minus sign in the cell just before its first digit. When the digits (and the sign) do not
// fit, every '#' becomes '*' and the commas stay. Other mask characters are copied as they
// stand.
std::string FormatNumber(std::string_view mask, int64_t value);

constexpr std::string_view kBigNumberPicture = "###,###,###";

// A calendar moment for the date and time pictures: the machine's own.
using DateTime = pc::CalendarMoment;

// Formats a date and time through a picture. Picture letters:
//   MM    month, two columns, a blank before 1-9     dd    day, two digits
//   yyyy  year, four digits                          yy    year, last two digits
//   Hh    hour of the 12-hour clock (0 shows as 12), two columns, a blank before 1-9
//   hh    hour of the 12-hour clock, two digits      HH    hour of the 24-hour clock, two digits
//   mm    minutes, two digits                        ss    seconds, two digits
//   te    "am" or "pm"                               t     "a" or "p"
// Everything else is copied. So "MM/dd/yyyy" gives " 8/20/1991", "Hh:mm te" " 2:05 pm" and
// "hh:mmt" "02:05p".
std::string FormatDateTime(std::string_view picture, const DateTime& when);

}  // namespace vz::toolkit
