// activity_log.h: the append-only log of everything the programs do.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// Appends "DD.MM.YYYY/HH:MM:SS - <client address> - <message>" (cut to 255 characters, CR LF)
// to ansamatweb.log in the log directory in force. The file is opened for appending and
// created when missing, never truncated, and each line is one write, so the lines of
// requests running at the same time never interleave. A log that cannot be opened loses
// the line silently.
void log_activity(std::string_view message);

}  // namespace amw
