// activity_log.cpp: one line per event, appended in one write.
#include "common/activity_log.h"

#include <cstdio>

#include "common/text.h"
#include "platform/io_error.h"
#include "platform/local_time.h"
#include "platform/unique_fd.h"

namespace amw {

activity_log::activity_log(std::string_view client_address, const std::string& directory)
    : client_address_(client_address), directory_(directory) {}

const std::string& activity_log::time_stamp() {
  std::time_t moment = std::time(nullptr);
  if (moment != stamp_formed_for_) {
    local_time now = to_local_time(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d/%02d:%02d:%02d", now.day, now.month,
                  now.year, now.hour, now.minute, now.second);
    stamp_ = text;
    stamp_formed_for_ = moment;
  }
  return stamp_;
}

int activity_log::descriptor() {
  if (descriptor_ && open_directory_ == directory_) return descriptor_.get();
  descriptor_.reset();  // only appended to: every line went out in its own write
  open_directory_ = directory_;
  open_name_ = directory_ + "ansamatweb.log";
  descriptor_ = open_file(open_name_, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY, 0644);
  return descriptor_.get();
}

void activity_log::write(std::string_view message) {
  line_.assign(time_stamp()).append(" - ").append(client_address_).append(" - ");
  line_.append(message);
  cut_text_in_place(line_);
  line_.append(line_end);
  int log = descriptor();
  if (log < 0) return;
  if (!write_all(log, line_)) throw_io_error("write", open_name_);
}

}  // namespace amw
