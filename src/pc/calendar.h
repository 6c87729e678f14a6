// The DOS date and time services (get date, get time): the host's local date and time, or a
// moment fixed by a test so that printed headers come out the same on every run.
#pragma once

#include <optional>

namespace vz::pc {

struct CalendarMoment {
  int year = 1980;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;
  int second = 0;
  bool operator==(const CalendarMoment&) const = default;
};

class Calendar {
 public:
  // Today's date and the time of day, local time.
  CalendarMoment Now() const;
  // From now on Now() answers this moment; Release() returns to the host's time.
  void Fix(const CalendarMoment& moment) { fixed_ = moment; }
  void Release() { fixed_.reset(); }

 private:
  std::optional<CalendarMoment> fixed_;
};

}  // namespace vz::pc
