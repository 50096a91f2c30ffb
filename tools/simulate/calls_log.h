// calls_log.h: the machine's calls log, one event a line with date and time in front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "call_files.h"
#include "phone_book.h"

namespace amw::simulate {

inline constexpr std::string_view calls_log_name = "calls.log";

// The line (without its CR LF) that the machine logs when it has taken the call.
std::string call_log_line(const call_spec& call);

// Writes exactly line_count lines to path: older events of every sort first, then the
// lines of the given calls (in their order), as far as the count reaches. With no calls
// the history ends at sample_set_end().
void write_calls_log(const std::string& path, std::uint64_t line_count, std::uint64_t seed,
                     const std::vector<port>& all_ports, const std::vector<call_spec>& calls);

}  // namespace amw::simulate
