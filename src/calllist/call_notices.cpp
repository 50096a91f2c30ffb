// call_notices.cpp: the notices after a move and a restore.
#include "calllist/call_notices.h"

#include <ctime>

#include "calllist/calls_list_keys.h"
#include "machine/call_index.h"
#include "store/notify_state_file.h"
#include "text/html.h"

namespace amw {

namespace {

struct notice_text {
  std::string_view key;
  std::string_view before_number;
  std::string_view after_number;
  bool names_call = true;  // the call number stands between the two texts
};

constexpr notice_text notice_texts[] = {
    {calls_keys::moved_notice, "Call ", " moved to the trashcan."},
    {calls_keys::restored_notice, "Call ", " restored."},
    {calls_keys::not_restored_notice, "Call ",
     " not restored: the data directory holds a call of that number."},
    {calls_keys::restored_in_part_notice, "Call ",
     " restored in part: the activity log names what stayed."},
    {"", "That call is no longer there: it was deleted or moved", "", false},
};

const notice_text& text_of(call_notice_kind kind) {
  return notice_texts[static_cast<size_t>(kind)];
}

}  // namespace

std::string call_row_id(std::string_view call_number) { return "call" + std::string(call_number); }

page_after_change notice_page(call_notice_kind kind, std::string_view call_number) {
  return {std::string(notice_key(kind)).append(call_number), "notice"};
}

std::string_view notice_key(call_notice_kind kind) { return text_of(kind).key; }

std::string_view notice_name(call_notice_kind kind) { return field_name(notice_key(kind)); }

void write_call_notice(request_context& context, const call_notice& notice, size_t page_shown) {
  if (!is_call_number(notice.call_number)) return;
  const notice_text& text = text_of(notice.kind);
  std::string line = "<p id=\"notice\" align=center><b>";
  line.append(text.before_number);
  if (text.names_call)
    append_html_text(line, notice.call_number, *context.config.machine_code_page);
  line.append(text.after_number).append("</b>");
  if (notice.kind == call_notice_kind::moved) {
    line.append(" <a href=\"")
        .append(context.config.cgi_exe_name_amweb)
        .append("?")
        .append(calls_keys::restore_call)
        .append("=");
    append_url_arg(line, notice.call_number);
    if (page_shown != 0)
      line.append("&amp;")
          .append(calls_keys::page_shown)
          .append("=")
          .append(std::to_string(page_shown));
    line.append("\">Undo</a>");
  }
  context.response.whole_line(line.append("</p>"));
}

void write_mail_failure_notice(request_context& context) {
  const std::time_t now = std::time(nullptr);
  if (!context.config.notify_mail_to.empty() &&
      notify_state_unkept(context.config.ansamat_path, now))
    context.response.whole_line("<p id=\"mail-state\" align=center><font color=red>" +
                                std::string(notify_state_unkept_notice) + "</font></p>");
  std::optional<handover_failure> failure = read_handover_failure(context.config.ansamat_path);
  if (!failure) return;
  std::string line = "<p id=\"mail-failure\" align=center><font color=red>";
  append_html_text(line, handover_failure_notice(*failure, now), *context.config.machine_code_page);
  context.response.whole_line(line.append("</font></p>"));
}

}  // namespace amw
