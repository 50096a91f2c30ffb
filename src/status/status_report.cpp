// status_report.cpp: counts the calls of the data or trashcan directory.
#include "status/status_report.h"

#include <cstdint>
#include <string>

#include "machine/call_index.h"
#include "store/file_helpers.h"
#include "text/text.h"

namespace amw {

namespace {

struct call_counts {
  int32_t voice_calls = 0;
  int32_t recordings = 0;
  int32_t unheard_recordings = 0;
  int32_t heard_recordings = 0;
  int32_t data_calls = 0;
};

call_counts count_calls(const std::string& directory) {
  call_counts counts;
  for_each_call_record(directory, [&counts](const call_record& record) {
    if (!record.voice) {
      ++counts.data_calls;
      return;
    }
    ++counts.voice_calls;
    if (!record.has_recording()) return;
    ++counts.recordings;
    ++(record.heard ? counts.heard_recordings : counts.unheard_recordings);
  });
  return counts;
}

std::string full_line(const call_counts& counts) {
  return " Anrufe insgesammt: " + int_to_text(counts.voice_calls) +
         "  /  Aufnahmen: " + int_to_text(counts.recordings) +
         "  /  Ungeh&ouml;rte: " + int_to_text(counts.unheard_recordings) +
         "  /  Geh&ouml;rte: " + int_to_text(counts.heard_recordings) +
         "  /  Daten: " + int_to_text(counts.data_calls);
}

// The counts of the directory the query names: the trashcan for "trashcan=yes". Without a
// configured trashcan that counts nothing: its empty directory would be the current one.
call_counts requested_counts(const request_context& context, const form_fields& query) {
  const web_config& settings = context.config;
  if (query.value("trashcan") != "yes") return count_calls(settings.ansamat_path);
  if (!settings.trashcan_enabled) return {};
  return count_calls(settings.trashcan_path);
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

outcome write_no_count(request_context& context, const form_fields&) {
  write_text_header(context);
  return outcome::page_written();
}

}  // namespace amw
