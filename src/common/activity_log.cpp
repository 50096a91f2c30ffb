// activity_log.cpp: one line per event, appended in one write.
#include "common/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "common/config.h"
#include "common/request.h"
#include "common/text.h"
#include "platform/io_error.h"
#include "platform/local_time.h"

namespace amw {

namespace {

// "DD.MM.YYYY/HH:MM:SS", formed once per second: the loader alone logs some forty lines.
const std::string& time_stamp() {
  static std::time_t formed_for = -1;
  static std::string stamp;
  std::time_t moment = std::time(nullptr);
  if (moment != formed_for) {
    local_time now = to_local_time(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d/%02d:%02d:%02d", now.day, now.month,
                  now.year, now.hour, now.minute, now.second);
    stamp = text;
    formed_for = moment;
  }
  return stamp;
}

// The log stays open for the run, reopened when the log directory changes (the loader meets
// "amw_log_path=" only after its first lines): an open and a close per line cost more than
// the write itself.
int log_descriptor(const std::string& file_name) {
  static std::string open_name;
  static int descriptor = -1;
  if (descriptor >= 0 && open_name == file_name) return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  open_name = file_name;
  descriptor = ::open(file_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  return descriptor;
}

}  // namespace

std::string activity_line(std::string_view message) {
  std::string line = time_stamp();
  line.append(" - ").append(request().remote_addr).append(" - ").append(message);
  cut_text_in_place(line);
  return line;
}

void log_activity(std::string_view message) {
  std::string line = activity_line(message);
  line.append(line_end);
  std::string file_name = config().amw_log_path + "ansamatweb.log";
  int descriptor = log_descriptor(file_name);
  if (descriptor < 0) return;
  if (!write_all(descriptor, line)) throw_io_error("write", file_name);
}

}  // namespace amw
