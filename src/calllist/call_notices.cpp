// call_notices.cpp: the notices after a move and a restore.
#include "calllist/call_notices.h"

#include <ctime>
#include <optional>

#include "calllist/call_access.h"
#include "calllist/calls_list_keys.h"
#include "calllist/several_calls.h"
#include "machine/call_index.h"
#include "machine/notify_state_file.h"
#include "text/html.h"

namespace amw {

namespace {

// The wording of one kind of notice. write_call_notice puts the call between the two texts, first
// as who called when if its record is found, else as before_number followed by the bare number.
struct notice_text {
  // Field name of the notice's query, as in "moved=0004"; empty for a kind that has no query of
  // its own.
  std::string_view key;
  std::string_view before_number;
  // Starts with its own space where a call precedes it, since nothing else separates the two.
  std::string_view after_number;
  bool names_call = true;  // the call (its number, or who called when) stands between the texts
};

// text_of indexes this table with the enum's value, so the rows must keep the order of
// call_notice_kind, one row for each kind: hidden_by_filter is 7 and finds the eighth row. A kind
// added in the middle of the enum without its row here shifts the texts of those after it.
constexpr notice_text notice_texts[] = {
    {calls_keys::moved_notice, "Call ", " moved to the trashcan."},
    {calls_keys::restored_notice, "Call ", " restored."},
    {calls_keys::not_restored_notice, "Call ",
     " not restored: the data directory holds a call of that number."},
    {calls_keys::restored_in_part_notice, "Call ",
     " restored in part: the activity log names what stayed."},
    {"", "That call is no longer there: it was deleted or moved", "", false},
    {"", "", " is back in the calls list already."},
    {"", "", "", false},  // several: formed by several_calls.cpp
    {"", "Call ", " is hidden by the filter of the list."},
    {"", "Call ", " is shown with the filter cleared, for this view only."},
};

// "14.06.2003" as "14.06.", "13:05:41" as "13:05": the day and the minute, as a person names
// a call; a value of another form is shown whole.
std::string_view short_date(std::string_view date) {
  // The length is tested first, so that the indexing stays inside the text. Only the dots are
  // checked, not the digits, and the result is a view into the caller's string.
  return date.size() == 10 && date[2] == '.' && date[5] == '.' ? date.substr(0, 6) : date;
}
std::string_view short_time(std::string_view time) {
  return time.size() == 8 && time[2] == ':' ? time.substr(0, 5) : time;
}

// Who called and when: "Message from Anna Müller, 14.06. 13:05" (a call without a recording is
// a "Call from").
void append_call_description(std::string& line, const call_record& record, const code_page& page) {
  // Used in place of before_number, so "Call " is not written twice. The comma added at the end
  // leads into after_number: "Message from Anna Müller, 14.06. 13:05, restored."
  line.append(record.has_recording() ? "Message from " : "Call from ");
  append_who_and_when(line, record, page);
  line.append(",");
}

// Where the call of a notice is to be found now, and whether its Undo still applies: a moved
// call that is back in the data directory (Back after Undo) is told so, without an Undo.
struct noticed_call {
  // May differ from the kind asked for: moved turns into already_back when the call is found in
  // the data directory.
  call_notice_kind kind;
  // Empty when no record was looked up or none was found; the notice then falls back to the call
  // number.
  std::optional<call_record> record;
};

// Looks at the directories as they are when the page is formed, because the query may be old: a
// reloaded page or the browser's Back repeats it after the call has moved again.
noticed_call find_noticed_call(const request_context& context, const call_notice& notice) {
  const web_config& settings = context.config;
  auto record_in = [&](const std::string& directory) {
    return allowed_record(context.access, directory, notice.call_number);
  };
  switch (notice.kind) {
    // The trashcan is asked first, and only if one is configured. With a record in neither
    // directory the kind stays moved, so the notice shows the number and keeps its Undo;
    // restore_one_call looks again when that link is followed.
    case call_notice_kind::moved: {
      std::optional<call_record> record;
      if (settings.trashcan_enabled) record = record_in(settings.trashcan_path);
      if (record) return {notice.kind, std::move(record)};
      record = record_in(settings.ansamat_path);
      if (record) return {call_notice_kind::already_back, std::move(record)};
      return {notice.kind, std::nullopt};
    }
    // Both kinds speak of the data directory, so it is read even while the list shows the
    // trashcan.
    case call_notice_kind::restored:
    case call_notice_kind::already_back:
      return {notice.kind, record_in(settings.ansamat_path)};
    // show_linked_call looked the call up in the directory the list works on, so its notices read
    // the same one.
    case call_notice_kind::hidden_by_filter:
    case call_notice_kind::shown_unfiltered:
      return {notice.kind, record_in(context.calls.directory)};
    // For not_restored, restored_in_part and gone the number alone is shown. After a refused
    // restore two different calls can have that number, one in each directory, and a caller's name
    // would not tell which is meant.
    default:
      return {notice.kind, std::nullopt};
  }
}

// The link that shows a hidden call: its own link with the filter cleared for that view,
// opened at its row.
void append_unfiltered_link(std::string& line, const request_context& context,
                            const call_notice& notice) {
  // Gives an address such as "?call=0016&amp;id=…&amp;show=all#call0016". The separators are
  // written as &amp; because the address stands in an HTML attribute, and the link id, which comes
  // from the query, goes through append_url_arg.
  line.append(" <a class=\"answer\" href=\"")
      .append(context.config.cgi_exe_name_amweb)
      .append("?")
      .append(calls_keys::call_link)
      .append("=");
  append_url_arg(line, notice.call_number);
  line.append("&amp;").append(calls_keys::call_link_id).append("=");
  append_url_arg(line, notice.link_id);
  append_pieces(line, {"&amp;", calls_keys::call_link_view, "=", calls_keys::unfiltered_view, "#",
                       call_row_id(notice.call_number), "\">Show it</a>"});
}

// No bounds check: the kind must be one of the enumerators.
const notice_text& text_of(call_notice_kind kind) {
  return notice_texts[static_cast<size_t>(kind)];
}

}  // namespace

void append_who_and_when(std::string& line, const call_record& record, const code_page& page) {
  if (record.caller.empty())
    line.append("an unknown caller");
  else
    append_machine_text(line, record.caller, page);
  line.append(", ");
  append_html_text(line, short_date(record.call_date), page);
  line.append(" ");
  append_html_text(line, short_time(record.call_time), page);
}

std::string call_row_id(std::string_view call_number) { return "call" + std::string(call_number); }

// The fragment "notice" is the id write_call_notice gives its paragraph, so the two must stay
// alike. Meant for kinds with a key: another kind would give a query such as "=0016". restore_call
// replaces the fragment with the call's row when the list shows the data directory.
page_after_change notice_page(call_notice_kind kind, std::string_view call_number) {
  return {std::string(notice_name(kind)).append("=").append(call_number), "notice"};
}

std::string_view notice_name(call_notice_kind kind) { return text_of(kind).key; }

void write_call_notice(request_context& context, const call_notice& notice, size_t page_shown) {
  // Before the number check, because this kind carries a summary and need not have a call number.
  if (notice.kind == call_notice_kind::several)
    return write_several_notice(context, notice.summary);
  // The number comes from the query, so it is checked before it is used to look up files or
  // written into the page.
  if (!is_call_number(notice.call_number)) return;
  const noticed_call found = find_noticed_call(context, notice);
  // Taken from the kind found, not the kind asked for, so that text and links agree with where the
  // call is now.
  const notice_text& text = text_of(found.kind);
  std::string line = "<p id=\"notice\" align=center><b>";
  if (text.names_call && found.record) {
    // "Call 0016 moved…" becomes "Message from Anna Müller, 14.06. 13:05, moved…".
    append_call_description(line, *found.record, *context.config.machine_code_page);
  } else {
    line.append(text.before_number);
    if (text.names_call)
      append_html_text(line, notice.call_number, *context.config.machine_code_page);
  }
  line.append(text.after_number).append("</b>");
  // A call that is already back has the kind already_back here and so gets no Undo.
  if (found.kind == call_notice_kind::moved) {
    line.append(" <a class=\"answer undo\" href=\"")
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
  if (found.kind == call_notice_kind::hidden_by_filter)
    append_unfiltered_link(line, context, notice);
  // The link has no query: the cleared filter was never stored, so the plain address lists the
  // calls under the client's own sort rules again.
  if (found.kind == call_notice_kind::shown_unfiltered)
    line.append(" <a class=\"answer\" href=\"")
        .append(context.config.cgi_exe_name_amweb)
        .append("\">Back to the filtered list</a>");
  context.response.whole_line(line.append("</p>"));
}

void write_mail_failure_notice(request_context& context) {
  const std::time_t now = std::time(nullptr);
  // Independent of the hand-over failure below: both lines can appear on one page, and that one is
  // looked for even when no mail address is configured.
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
