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
// the write itself. The name of the open log, or empty.
std::string& open_log_name() {
  static std::string name;
  return name;
}

int log_descriptor() {
  static std::string open_directory;
  static int descriptor = -1;
  const std::string& directory = config().amw_log_path;
  if (descriptor >= 0 && open_directory == directory) return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  open_directory = directory;
  open_log_name() = directory + "ansamatweb.log";
  descriptor = ::open(open_log_name().c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  return descriptor;
}

}  // namespace

void log_activity(std::string_view message) {
  static std::string line;  // reused: the loader alone logs some forty lines
  line.assign(time_stamp()).append(" - ").append(request().remote_addr).append(" - ");
  line.append(message);
  cut_text_in_place(line);
  line.append(line_end);
  int descriptor = log_descriptor();
  if (descriptor < 0) return;
  if (!write_all(descriptor, line)) throw_io_error("write", open_log_name());
}

}  // namespace amw
