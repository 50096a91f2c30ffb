// activity_log.cpp: one line per event, appended in one write.
#include "common/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common/config.h"
#include "common/file_helpers.h"
#include "common/request.h"
#include "common/text.h"
#include "platform/io_error.h"
#include "platform/local_time.h"

namespace amw {

std::string activity_line(std::string_view message) {
  local_time now = local_time_now();
  std::string line = pad2(now.day) + "." + pad2(now.month) + "." + pad2(now.year) + "/" +
                     pad2(now.hour) + ":" + pad2(now.minute) + ":" + pad2(now.second) + " - " +
                     request().remote_addr + " - ";
  line.append(message);
  cut_text_in_place(line);
  return line;
}

void log_activity(std::string_view message) {
  std::string line = activity_line(message);
  line.append(line_end);
  std::string file_name = config().amw_log_path + "ansamatweb.log";
  int descriptor =
      ::open(file_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (descriptor < 0) return;
  if (!write_all(descriptor, line)) {
    int error = errno;
    ::close(descriptor);
    throw io_error("write", file_name, error);
  }
  if (::close(descriptor) != 0) throw_io_error("close", file_name);
}

}  // namespace amw
