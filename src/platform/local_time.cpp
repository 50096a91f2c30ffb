// local_time.cpp: local time through the C library's time zone rules.
#include "platform/local_time.h"

namespace amw {

local_time to_local_time(std::time_t moment) {
  std::tm parts{};
  localtime_r(&moment, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace amw
