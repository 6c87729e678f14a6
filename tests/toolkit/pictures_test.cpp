// Number, date and time pictures.
#include "toolkit/pictures.h"

#include <gtest/gtest.h>

#include <limits>

namespace vz::toolkit {
namespace {

TEST(Pictures, BigNumberMask) {
  struct Case {
    int64_t value;
    const char* shown;
  } cases[] = {
      {0, "          0"},
      {7, "          7"},
      {999, "        999"},
      {1000, "      1,000"},
      {123456, "    123,456"},
      {1457664, "  1,457,664"},
      {999999999, "999,999,999"},
      {1000000000, "***,***,***"},
      {std::numeric_limits<int64_t>::max(), "***,***,***"},
      {-1, "         -1"},
      {-123, "       -123"},  // the sign takes the place of the comma
      {-1234, "     -1,234"},
      {-99999999, "-99,999,999"},
      {-999999999, "***,***,***"},  // nine digits leave no room for the sign
      {std::numeric_limits<int64_t>::min(), "***,***,***"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(kBigNumberPicture, c.value), c.shown) << c.value;
  }
}

TEST(Pictures, OtherNumberMasks) {
  struct Case {
    const char* mask;
    int64_t value;
    const char* shown;
  } cases[] = {
      {"##", 5, " 5"},          {"##", 100, "**"},        {"#,###", 12345, "*,***"},
      {"#,###", 1234, "1,234"}, {"$#,###", 12, "$   12"}, {"###", -5, " -5"},
      {"#", -1, "*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.mask, c.value), c.shown) << c.mask << " " << c.value;
  }
}

TEST(Pictures, DatesAndTimes) {
  struct Case {
    const char* picture;
    DateTime when;
    const char* shown;
  } cases[] = {
      {"MM/dd/yyyy", {1991, 8, 20, 0, 0, 0}, " 8/20/1991"},
      {"MM/dd/yyyy", {2003, 12, 5, 0, 0, 0}, "12/05/2003"},
      {"MM/dd/yyyy ", {1980, 1, 1, 0, 0, 0}, " 1/01/1980 "},
      {"Hh:mm te", {1991, 8, 20, 14, 5, 0}, " 2:05 pm"},
      {"Hh:mm te", {1991, 8, 20, 0, 30, 0}, "12:30 am"},
      {"Hh:mm te", {1991, 8, 20, 12, 0, 0}, "12:00 pm"},
      {"Hh:mm te", {1991, 8, 20, 11, 59, 0}, "11:59 am"},
      {"Hh:mm te", {1991, 8, 20, 23, 1, 0}, "11:01 pm"},
      {"hh:mmt", {1991, 8, 20, 14, 5, 0}, "02:05p"},
      {"hh:mmt", {1991, 8, 20, 0, 30, 0}, "12:30a"},
      {"hh:mmt", {1991, 8, 20, 9, 7, 0}, "09:07a"},
      {"hh:mmt", {1991, 8, 20, 12, 0, 0}, "12:00p"},
      {"HH:mm:ss yy", {2024, 2, 29, 23, 59, 58}, "23:59:58 24"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(c.picture, c.when), c.shown) << c.picture;
  }
}

}  // namespace
}  // namespace vz::toolkit
