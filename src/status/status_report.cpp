// status_report.cpp: counts the calls of the data or trashcan directory.
#include "status/status_report.h"

#include <cstdint>
#include <string>

#include "common/file_helpers.h"
#include "common/text.h"
#include "status/call_counts.h"

namespace amw {

namespace {

std::string full_line(const call_counts& counts) {
  return " Anrufe insgesammt: " + int_to_text(counts.voice_calls) +
         "  /  Aufnahmen: " + int_to_text(counts.recordings) +
         "  /  Ungeh&ouml;rte: " + int_to_text(counts.unheard_recordings) +
         "  /  Geh&ouml;rte: " + int_to_text(counts.heard_recordings) +
         "  /  Daten: " + int_to_text(counts.data_calls);
}

}  // namespace

void write_status_report(request_context& context) {
  const std::string& query = context.request.query_string;
  if (!query.starts_with("status")) return;
  line_writer& out = context.response;
  out.raw("Content-Type: text/plain\r\n\r\n");

  const web_config& settings = context.config;
  bool trashcan = query.find("trashcan=yes") != std::string::npos;
  call_counts counts = count_calls(counted_directory(settings, trashcan));

  if (query == "status") out.line(full_line(counts));
  if (query.size() >= 8) {
    const int32_t selected[] = {counts.voice_calls, counts.recordings, counts.unheard_recordings,
                                counts.heard_recordings, counts.data_calls};
    char digit = query[7];
    if (digit >= '1' && digit <= '5') out.line(int_to_text(selected[digit - '1']));
  }
}

}  // namespace amw
