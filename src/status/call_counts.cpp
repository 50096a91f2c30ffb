// call_counts.cpp: one pass over the index files of a directory.
#include "status/call_counts.h"

#include "machine/call_index.h"

namespace amw {

namespace {

// Counts the calls of one directory in a single walk over its index records and, on request, finds
// the newest moment. For that, iso_moment checks the form of date and time with digits_at before
// is_real_moment reads them as numbers. Each record then counts as data or voice, and a voice call
// with a recording also as heard or unheard.
bool digits_at(const std::string& text, size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i)
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The characters must already be checked as digits: std::stoi throws when it finds no number.
int number_at(const std::string& text, size_t at, size_t count) {
  return std::stoi(text.substr(at, count));
}

// A real day of the calendar and a real time of day: "32.13.2026" or "25:61:61" would outrank
// every real moment.
bool is_real_moment(const std::string& date, const std::string& time) {
  static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int day = number_at(date, 0, 2), month = number_at(date, 3, 2);
  const int year = number_at(date, 6, 4);
  if (month < 1 || month > 12 || day < 1 || day > month_days[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table grants February 29 days, and this takes the last one back outside leap years:
  // 29.02.2100 fails, since 2100 divides by 100 but not by 400, while 29.02.2000 passes.
  if (month == 2 && day == 29 && !leap) return false;
  const int seconds = time.size() == 8 ? number_at(time, 6, 2) : 0;
  return number_at(time, 0, 2) < 24 && number_at(time, 3, 2) < 60 && seconds < 60;
}

// "25.12.2026" and "09:14:05" (or "09:14") as "2026-12-25T09:14:05"; empty for other forms and
// for a date or time that is not a real one.
std::string iso_moment(const std::string& date, const std::string& time) {
  bool date_ok = date.size() == 10 && date[2] == '.' && date[5] == '.' && digits_at(date, 0, 2) &&
                 digits_at(date, 3, 2) && digits_at(date, 6, 4);
  bool time_ok =
      (time.size() == 5 || (time.size() == 8 && time[5] == ':' && digits_at(time, 6, 2))) &&
      time[2] == ':' && digits_at(time, 0, 2) && digits_at(time, 3, 2);
  if (!date_ok || !time_ok || !is_real_moment(date, time)) return {};
  std::string moment = date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
  moment.append("T").append(time);
  // Seconds are filled in so that all moments have one length and compare as text.
  if (time.size() == 5) moment.append(":00");
  return moment;
}

}  // namespace

call_counts count_calls(const std::string& directory, bool with_newest, judged_calls* judged) {
  call_counts counts;
  if (directory.empty()) return counts;
  for_each_call_record(directory, [&](const call_record& record) {
    if (with_newest) {
      std::string moment = iso_moment(record.call_date, record.call_time);
      // With fixed widths and the year first, text order is time order: "2026-12-25T09:14:05" is
      // greater than "2026-02-28T23:59:00". An empty moment is never greater, so unusable dates
      // drop out.
      if (moment > counts.newest) counts.newest = std::move(moment);
    }
    if (!record.voice) {
      ++counts.data_calls;
      return;
    }
    ++counts.voice_calls;
    if (!record.has_recording()) return;
    ++counts.recordings;
    ++(record.heard ? counts.heard_recordings : counts.unheard_recordings);
    // A null judged ends the test before the call, leaving this count at 0.
    if (!record.heard && judged && judged->holds_no_message(directory, record, kind_of(record)))
      ++counts.unheard_no_message;
  });
  return counts;
}

std::string counted_directory(const web_config& settings, bool trashcan) {
  return trashcan ? settings.trashcan_path : settings.ansamat_path;
}

}  // namespace amw
