// calendar.h: the moments of simulated events and their date and time texts.
#pragma once

#include <cstdint>
#include <string>

namespace amw::simulate {

// A local civil time in seconds since 1970-01-01 00:00:00 (no time zone arithmetic: the
// machine writes local times as they stand).
using moment = std::int64_t;

// The last moment of every made sample set, fixed so that one seed gives the same bytes.
moment sample_set_end();

// The current local time, for calls that a running simulation adds live.
moment local_now();

// "DD.MM.YYYY", as the machine writes dates.
void append_date(std::string& out, moment at);
// "HH:MM:SS".
void append_time(std::string& out, moment at);

std::string date_text(moment at);
std::string time_text(moment at);

// value as decimal text with at least width digits (leading zeros).
void append_number(std::string& out, std::uint64_t value, int width = 1);
std::string number_text(std::uint64_t value, int width = 1);

}  // namespace amw::simulate
