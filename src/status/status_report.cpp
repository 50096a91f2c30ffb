// status_report.cpp: counts the calls of the data or trashcan directory.
#include "status/status_report.h"

#include <cstdint>
#include <string>

#include "machine/call_index.h"
#include "status/call_counts.h"
#include "store/file_helpers.h"
#include "text/text.h"

namespace amw {

namespace {

std::string full_line(const call_counts& counts) {
  return " Anrufe insgesammt: " + int_to_text(counts.voice_calls) +
         "  /  Aufnahmen: " + int_to_text(counts.recordings) +
         "  /  Ungeh&ouml;rte: " + int_to_text(counts.unheard_recordings) +
         "  /  Geh&ouml;rte: " + int_to_text(counts.heard_recordings) +
         "  /  Daten: " + int_to_text(counts.data_calls);
}

// The counts of the directory the query names: the trashcan for "trashcan=yes" (nothing
// without a configured trashcan).
call_counts requested_counts(const request_context& context, const form_fields& query) {
  return count_calls(counted_directory(context.config, query.value("trashcan") == "yes"));
}

void write_text_header(request_context& context) {
  set_plain_text_fields(context.head);
  send_head(context.response, context.head);
}

}  // namespace

outcome write_status_line(request_context& context, const form_fields& query) {
  write_text_header(context);
  context.response.line(full_line(requested_counts(context, query)));
  return outcome::page_written();
}

outcome write_status_count(request_context& context, const form_fields& query) {
  write_text_header(context);
  call_counts counts = requested_counts(context, query);
  const int32_t selected[] = {counts.voice_calls, counts.recordings, counts.unheard_recordings,
                              counts.heard_recordings, counts.data_calls};
  // The digit has always been taken after any one character that follows the key, '=' or not.
  std::string_view after_key = query.after_prefix(status_key).value_or("");
  char digit = after_key.size() >= 2 ? after_key[1] : '\0';
  if (digit >= '1' && digit <= '5') context.response.line(int_to_text(selected[digit - '1']));
  return outcome::page_written();
}

void write_no_count(request_context& context) { write_text_header(context); }

}  // namespace amw
