// calendar.cpp: the moments of simulated events and their date and time texts.
#include "calendar.h"

#include <chrono>
#include <ctime>

namespace amw::simulate {

namespace {

using namespace std::chrono;

// Turns the calendar date into whole days since 1970-01-01 and adds the time of day in seconds.
// The fields are not range-checked, so callers pass a real date and time. 2025-06-20 18:45:00 is
// day 20259, which gives 20259 * 86400 + 67500 = 1750445100.
moment from_civil(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  const sys_days date = std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day};
  return date.time_since_epoch().count() * 86400LL + hour * 3600LL + minute * 60LL + second;
}

}  // namespace

moment sample_set_end() { return from_civil(2025, 6, 20, 18, 45, 0); }

moment local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, while from_civil takes the calendar values.
  return from_civil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min,
                    local.tm_sec);
}

void append_number(std::string& out, std::uint64_t value, int width) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse below. The body runs once even for
  // 0, so 0 gives "0" and not an empty text.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  // width is only a minimum: 42 at width 4 gives "0042", 12345 stays whole.
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

std::string number_text(std::uint64_t value, int width) {
  std::string text;
  append_number(text, value, width);
  return text;
}

void append_date(std::string& out, moment at) {
  // Rounds down for moments before 1970, where plain division would round towards zero: -1 belongs
  // to day -1, 31.12.1969, not to day 0.
  const sys_days day{days{at >= 0 ? at / 86400 : (at - 86399) / 86400}};
  const year_month_day ymd{day};
  append_number(out, static_cast<unsigned>(ymd.day()), 2);
  out += '.';
  append_number(out, static_cast<unsigned>(ymd.month()), 2);
  out += '.';
  append_number(out, static_cast<std::uint64_t>(static_cast<int>(ymd.year())), 4);
}

void append_time(std::string& out, moment at) {
  // The remainder of a negative moment is negative, so a day is added before the second modulo: -1
  // becomes 86399, which is 23:59:59.
  const std::int64_t second_of_day = ((at % 86400) + 86400) % 86400;
  append_number(out, static_cast<std::uint64_t>(second_of_day / 3600), 2);
  out += ':';
  append_number(out, static_cast<std::uint64_t>(second_of_day / 60 % 60), 2);
  out += ':';
  append_number(out, static_cast<std::uint64_t>(second_of_day % 60), 2);
}

std::string date_text(moment at) {
  std::string text;
  append_date(text, at);
  return text;
}

std::string time_text(moment at) {
  std::string text;
  append_time(text, at);
  return text;
}

}  // namespace amw::simulate
