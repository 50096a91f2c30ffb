// call_files.h: one call as the machine stores it: CALLnnnn.IDX, .WAV and .ALW.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "calendar.h"
#include "output_file.h"
#include "sound.h"

namespace amw::simulate {

enum class call_kind {
  voice,      // a voice call, the caller hung up without a message
  recording,  // a voice call with a recorded message
  data,       // a data call (fax, modem)
};

struct call_spec {
  std::uint64_t number = 0;  // four digits in file names, more only past 9999
  std::string caller;
  moment at = 0;
  std::string target;  // the port's name
  call_kind kind = call_kind::voice;
  unsigned rec_seconds = 0;        // line 4 of a recording
  std::uint32_t sample_count = 0;  // length of the WAV file of a recording
  sound_pattern pattern = sound_pattern::speech;
  bool heard = false;
  bool lower_case_names = false;  // as some copy tools leave them; the front end must cope
};

// "CALL0042": the name every file of the call begins with.
std::string call_base_name(std::uint64_t number);

// The eight CR LF lines of the call's index file.
std::string index_record(const call_spec& call);

// The full path of one file of the call: dir + base name + extension (".IDX"), in lower
// case when the call asks for it.
std::string call_file_path(const std::string& dir, const call_spec& call,
                           std::string_view extension);

// Writes the call's files in the order the machine does: the recording and its companion
// first, the index file last, so a call whose index file is there is complete.
void write_call_files(const std::string& dir, const call_spec& call, placement how);

// Writes the call's files as a machine that writes its index in place does: the recording
// and its companion renamed in, then the index under its own name in two writes (its first
// four lines, then the rest), with between_writes run in between.
void write_call_files_in_place(const std::string& dir, const call_spec& call,
                               const std::function<void()>& between_writes);

// The highest call number of any index file in dir (any case of the name); 0 for none.
std::uint64_t highest_call_number(const std::string& dir);

}  // namespace amw::simulate
