// status_json.cpp: the counts of the status line as one JSON object.
#include "status/status_json.h"

#include <string>

#include "status/call_counts.h"
#include "store/file_helpers.h"
#include "web/response_head.h"

namespace amw {

outcome write_status_json(request_context& context, const form_fields& query) {
  bool trashcan = query.value("trashcan") == "yes";
  // The judgements stay in the data directory for the trashcan's calls too.
  judged_calls judged(context.config.ansamat_path);
  call_counts counts = count_calls(counted_directory(context.config, trashcan), true, &judged);
  std::string body = "{\"voice_calls\":";
  append_pieces(
      body,
      {int_to_text(counts.voice_calls), ",\"recordings\":", int_to_text(counts.recordings),
       ",\"unheard\":", int_to_text(counts.unheard_recordings),
       // A recording not judged yet waits as a new message.
       ",\"new_messages\":", int_to_text(counts.unheard_recordings - counts.unheard_no_message),
       ",\"no_message\":", int_to_text(counts.unheard_no_message),
       ",\"heard\":", int_to_text(counts.heard_recordings),
       ",\"data_calls\":", int_to_text(counts.data_calls), ",\"newest\":"});
  // The moment holds digits, '-', ':' and 'T' only: nothing to escape.
  body.append(counts.newest.empty() ? "null" : "\"" + counts.newest + "\"").append("}");
  context.head.fields = {{"Content-Type", "application/json"}};
  send_head(context.response, context.head);
  context.response.whole_line(body);
  return outcome::page_written();
}

}  // namespace amw
