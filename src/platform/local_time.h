// local_time.h: the machine's local date and time of day, to the second.
#pragma once

#include <ctime>

namespace amw {

struct local_time {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A moment as local time.
local_time to_local_time(std::time_t moment);

}  // namespace amw
