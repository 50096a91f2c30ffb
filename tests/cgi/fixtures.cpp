// fixtures.cpp: building fixture data directories.
#include "cgi/fixtures.h"

#include <algorithm>

namespace amw::test {

std::string index_file(const index_fields& f) {
  return crlf_lines({f.caller, f.date, f.time, f.rec_time, f.target,
                     "CALL" + f.number + ".WAV", f.heard, f.voice});
}

void add_call(const temp_dir& dir, const std::string& subdir, const index_fields& fields) {
  dir.write(subdir + "CALL" + fields.number + ".IDX", index_file(fields));
  if (fields.rec_time != "0") dir.write(subdir + "CALL" + fields.number + ".WAV", "RIFF....WAVE");
}

void write_web_config(const temp_dir& dir, const std::string& extra_lines) {
  dir.write("trash/.keep", "");
  dir.write("ansamatweb.cfg", "amw_log_path=" + dir.path() + "\r\nansamat_path=" + dir.path() +
                                  "\r\ntrashcan_path=" + dir.path() + "trash/\r\n" + extra_lines);
}

std::vector<std::string> action_messages(const std::string& log_file,
                                         const std::string& first_message) {
  std::vector<std::string> all = logged_messages(log_file), found;
  auto message = std::find(all.begin(), all.end(), first_message);
  for (; message != all.end() && *message != "Display calling list."; ++message)
    found.push_back(*message);
  return found;
}

}  // namespace amw::test
