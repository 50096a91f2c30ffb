// activity_log.cpp: one line per event, appended in one write.
#include "store/activity_log.h"

#include <cstdio>

#include "platform/local_time.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {

namespace {

// A byte below 0x20 or 0x7F becomes '?': no request, posted or queried, adds a line of its
// own (CR LF, a lone LF) or hides one (ESC sequences).
void append_printable(std::string& line, std::string_view text) {
  size_t start = line.size();
  line.append(text);
  for (size_t i = start; i < line.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7f) line[i] = '?';
  }
}

}  // namespace

activity_log::activity_log(std::string_view client_address, const std::string& directory)
    : directory_(directory) {
  append_printable(client_address_, client_address);
}

activity_log::~activity_log() {
  if (!address_decided_) set_client_address(client_address_);
}

void activity_log::set_client_address(std::string_view client_address) {
  std::string printable;
  append_printable(printable, client_address);
  client_address_ = std::move(printable);
  address_decided_ = true;
  for (const held_line& line : held_) append(line.stamp, line.message, line.directory);
  held_.clear();
}

const std::string& activity_log::time_stamp() {
  std::time_t moment = std::time(nullptr);
  if (moment != stamp_formed_for_) {
    local_time now = to_local_time(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d/%02d:%02d:%02d", now.day, now.month, now.year,
                  now.hour, now.minute, now.second);
    stamp_ = text;
    stamp_formed_for_ = moment;
  }
  return stamp_;
}

int activity_log::descriptor(const std::string& directory) {
  if (open_directory_ == directory) return descriptor_.get();
  descriptor_.reset();  // only appended to: every line went out in its own write
  open_directory_ = directory;
  open_name_ = directory + "ansamatweb.log";
  descriptor_ = open_own_file(open_name_, O_WRONLY | O_APPEND | O_CREAT);
  return descriptor_.get();
}

void activity_log::write(std::string_view message) {
  if (!address_decided_) {
    held_.push_back({time_stamp(), std::string(message), directory_});
    return;
  }
  append(time_stamp(), message, directory_);
}

void activity_log::append(const std::string& stamp, std::string_view message,
                          const std::string& directory) {
  line_.assign(stamp).append(" - ").append(client_address_).append(" - ");
  append_printable(line_, message);
  cut_text_in_place(line_);
  line_.append(line_end);
  int log = descriptor(directory);
  // A log that cannot take the line (a full disk) loses it, and the request goes on: the
  // owner must still be able to log in and free space.
  if (log >= 0) static_cast<void>(write_all(log, line_));
}

}  // namespace amw
