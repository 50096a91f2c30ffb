// fixtures.h: small data directories in the answering machine's formats.
#pragma once

#include <string>
#include <vector>

#include "cgi/cgi_run.h"

namespace amw::test {

struct index_fields {
  std::string caller = "0301234567";
  std::string date = "07.03.2003";
  std::string time = "09:05:41";
  std::string rec_time = "0";
  std::string target = "Privat";
  std::string number = "0001";  // line 6 is "CALL" + number + ".WAV"
  std::string heard = "0";
  std::string voice = "0";
};

// The eight CR LF lines of an index file.
std::string index_file(const index_fields& fields);

// Writes CALL<number>.IDX (and a WAV when the call has a recording) into a directory of dir.
void add_call(const temp_dir& dir, const std::string& subdir, const index_fields& fields);

// A data directory whose ansamatweb.cfg sets the data, trashcan and log directories to it
// (trashcan: "trash/"), followed by the extra lines. Run programs with ANSAMAT=dir.path().
void write_web_config(const temp_dir& dir, const std::string& extra_lines = "");

// The messages one action logged: those from the first that equals first_message on, up to
// the first line of the calls list page that follows most actions ("Display calling list.").
std::vector<std::string> action_messages(const std::string& log_file,
                                         const std::string& first_message);

}  // namespace amw::test
