// several_calls.cpp: the actions on several calls at once, the question before deleting them
// for good, and the notice that tells what was done.
#include "calllist/several_calls.h"

#include <algorithm>

#include "calllist/call_access.h"
#include "calllist/call_notices.h"
#include "calllist/calls_list_keys.h"
#include "calllist/sort_rules.h"
#include "machine/call_index.h"
#include "text/html.h"
#include "text/text.h"
#include "web/cross_site.h"
#include "web/page_frame.h"

namespace amw {

namespace {

struct several_action {
  std::string_view word;  // the form's value, and the summary's first field
  call_action action;
  std::string_view done_words;  // after the count in the notice
};

constexpr several_action several_actions[] = {
    {"heard", call_action::mark_heard, "marked heard"},
    {"new", call_action::mark_new, "marked new"},
    {"move", call_action::move, "moved to the trashcan"},
    {"restore", call_action::restore, "restored"},
    {"delete_for_good", call_action::delete_for_good, "deleted"},
};

// The form's value that asks before deleting for good; its Yes posts "delete_for_good".
constexpr std::string_view ask_delete_word = "delete";

const several_action* action_named(std::string_view word) {
  auto found = std::ranges::find(several_actions, word, &several_action::word);
  return found == std::end(several_actions) ? nullptr : &*found;
}

const several_action& action_of(call_action action) {
  return *std::ranges::find(several_actions, action, &several_action::action);
}

struct reason_text {
  call_result reason;
  char letter;  // in the summary
  std::string_view words;
};

constexpr reason_text reason_texts[] = {
    {call_result::gone, 'g', "gone"},
    {call_result::refused, 'r', "not allowed"},
    {call_result::failed, 'f', "could not be changed, see the activity log"},
    {call_result::number_taken, 't', "the calls list holds a call of its number"},
    {call_result::back_already, 'b', "back in the calls list already"},
    {call_result::in_part, 'p', "restored in part, see the activity log"},
};

const reason_text* reason_of(call_result reason) {
  auto found = std::ranges::find(reason_texts, reason, &reason_text::reason);
  return found == std::end(reason_texts) ? nullptr : &*found;
}

const reason_text* reason_lettered(char letter) {
  auto found = std::ranges::find(reason_texts, letter, &reason_text::letter);
  return found == std::end(reason_texts) ? nullptr : &*found;
}

// The values of the chosen calls' fields, each once, in the order sent.
std::vector<std::string> chosen_calls(const form_fields& input) {
  std::vector<std::string> calls;
  for (const form_pair& pair : input.pairs()) {
    if (pair.name != calls_keys::chosen_call) continue;
    if (std::ranges::find(calls, pair.value) == calls.end()) calls.push_back(pair.value);
  }
  return calls;
}

// "page=N" for the question's answers when a page other than the first stored one was shown.
std::string back_field(size_t page_shown) {
  if (page_shown == 0) return {};
  return std::string(calls_keys::page_shown) + "=" + std::to_string(page_shown);
}

std::string delete_question(size_t calls) {
  if (calls == 1) return "Are you sure to delete the 1 call?";
  return "Are you sure to delete the " + std::to_string(calls) + " calls?";
}

// The calls a record can be read of in this directory or the other one (a call moved meanwhile).
std::optional<call_record> record_anywhere(const request_context& context,
                                           std::string_view call_number) {
  const web_config& settings = context.config;
  std::optional<call_record> record =
      allowed_record(context.access, context.calls.directory, call_number);
  if (record || !settings.trashcan_enabled) return record;
  const std::string& other =
      context.calls.trashcan_mode ? settings.ansamat_path : settings.trashcan_path;
  return allowed_record(context.access, other, call_number);
}

// "Anna Müller, 14.06. 13:05", or "call 0005" where no record can be read.
void append_call_name(std::string& line, const request_context& context,
                      std::string_view call_number) {
  std::optional<call_record> record = record_anywhere(context, call_number);
  if (record)
    append_who_and_when(line, *record, *context.config.machine_code_page);
  else
    line.append("call ").append(call_number);
}

// The question before deleting for good: the count, the calls it names, and Yes, which posts
// the chosen calls again.
outcome ask_delete_several(request_context& context, const std::vector<std::string>& calls,
                           size_t page_shown) {
  write_question_start(context, "Delete calls", delete_question(calls.size()));
  line_writer& out = context.response;
  out.line("<ul class=\"chosen\">");
  for (const std::string& number : calls) {
    if (!is_call_number(number)) continue;
    std::string line = "<li>";
    append_call_name(line, context, number);
    out.whole_line(line.append("</li>"));
  }
  out.line("</ul>");
  out.line("</center>");
  const std::string& program = context.config.cgi_exe_name_amweb;
  const std::string back = back_field(page_shown);
  write_question_form(out, program, calls_keys::several,
                      action_of(call_action::delete_for_good).word, back);
  for (const std::string& number : calls) {
    if (!is_call_number(number)) continue;
    out.line("<input type=hidden name=\"" + std::string(calls_keys::chosen_call) + "\" value=\"" +
             number + "\">");
  }
  write_question_buttons(out, program, back);
  write_page_end(out, {});
  return outcome::page_written();
}

several_summary act_on_each(request_context& context, call_action action,
                            const std::vector<std::string>& calls) {
  several_summary summary;
  summary.action = action;
  for (const std::string& number : calls) {
    // The log names what was sent as the single action's line would: its first four characters.
    context.log.write(call_action_line(action, std::string_view(number).substr(0, 4)));
    call_change change{call_result::refused};
    if (is_call_number(number)) change = act_on_call(context, action, number);
    if (change.result == call_result::done) {
      ++summary.done;
      continue;
    }
    ++summary.not_done;
    if (change.result == call_result::failed) context.log.write("Error - " + change.problem + " !");
    if (summary.named.size() < names_shown && is_call_number(number))
      summary.named.push_back({number, change.result});
  }
  return summary;
}

std::vector<std::string_view> split_at_commas(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t comma; (comma = text.find(',')) != std::string_view::npos;
       text.remove_prefix(comma + 1))
    fields.push_back(text.substr(0, comma));
  fields.push_back(text);
  return fields;
}

}  // namespace

void write_several_form(request_context& context, size_t page_shown) {
  const web_config& settings = context.config;
  line_writer& out = context.response;
  out.line("<form id=\"several\" class=\"several\" method=post action=\"" +
           settings.cgi_exe_name_amweb + "\" accept-charset=\"utf-8\">");
  out.line("<label class=\"all\" hidden><input type=checkbox> All on this page</label>");
  // The button comes first in the form, so the posted body begins with its key.
  auto button = [&](std::string_view word, std::string_view words, std::string_view css_class) {
    out.line("<button type=submit name=\"" + std::string(calls_keys::several) + "\" value=\"" +
             std::string(word) + "\"" +
             (css_class.empty() ? "" : " class=\"" + std::string(css_class) + "\"") + ">" +
             std::string(words) + "</button>");
  };
  button("heard", "Mark heard", "");
  button("new", "Mark new", "");
  if (context.calls.trashcan_mode) button("restore", "Restore", "");
  if (settings.trashcan_enabled && !context.calls.trashcan_mode)
    button("move", "Move to trashcan", "");
  else
    button(ask_delete_word, "Delete for good", "lasting");
  if (page_shown != 0)
    out.line("<input type=hidden name=\"" + std::string(calls_keys::page_shown) + "\" value=\"" +
             std::to_string(page_shown) + "\">");
  out.line("</form>");
}

outcome act_on_several_calls(request_context& context, const form_fields& input) {
  const std::string_view word = input.value(calls_keys::several);
  const std::vector<std::string> calls = chosen_calls(input);
  const several_action* action = action_named(word);
  const bool asks = word == ask_delete_word;
  context.log.write("Several calls: " + std::string(action || asks ? word : "no known action") +
                    ", " + std::to_string(calls.size()) + " chosen.");
  // A link or a reload brings no posted form, so nothing is done.
  if (!action && !asks) return outcome::main_page();
  if (refuse_cross_site(context, "several")) return outcome::main_page();
  if (asks && !calls.empty()) return ask_delete_several(context, calls, requested_page(input));
  // Asked about no call, there is nothing to ask: the notice says so.
  several_summary summary =
      act_on_each(context, action ? action->action : call_action::delete_for_good, calls);
  return outcome::changed(
      {std::string(calls_keys::several_done).append("=").append(summary_value(summary)), "notice"});
}

std::string summary_value(const several_summary& summary) {
  std::string value(action_of(summary.action).word);
  append_pieces(value, {",", std::to_string(summary.done), ",", std::to_string(summary.not_done)});
  for (const several_summary::not_done_call& call : summary.named) {
    const reason_text* reason = reason_of(call.reason);
    value.append(",").append(call.call_number).push_back(reason ? reason->letter : 'f');
  }
  return value;
}

std::optional<several_summary> parse_summary(std::string_view value) {
  std::vector<std::string_view> fields = split_at_commas(value);
  if (fields.size() < 3 || fields.size() > 3 + names_shown) return std::nullopt;
  const several_action* action = action_named(fields[0]);
  std::optional<size_t> done = count_in_text(fields[1]);
  std::optional<size_t> not_done = count_in_text(fields[2]);
  if (!action || !done || !not_done || *not_done < fields.size() - 3) return std::nullopt;
  several_summary summary;
  summary.action = action->action;
  summary.done = *done;
  summary.not_done = *not_done;
  for (size_t index = 3; index < fields.size(); ++index) {
    std::string_view field = fields[index];
    const reason_text* reason = field.size() == 5 ? reason_lettered(field[4]) : nullptr;
    if (!reason || !is_call_number(field.substr(0, 4))) return std::nullopt;
    summary.named.push_back({std::string(field.substr(0, 4)), reason->reason});
  }
  return summary;
}

void write_several_notice(request_context& context, std::string_view value) {
  std::optional<several_summary> summary = parse_summary(value);
  if (!summary) return;
  std::string line = "<p id=\"notice\" align=center><b>";
  if (summary->done == 0 && summary->not_done == 0) {
    line.append("No calls were chosen.");
  } else {
    append_pieces(line,
                  {std::to_string(summary->done), " ", action_of(summary->action).done_words});
    if (summary->not_done != 0) {
      append_pieces(line, {", ", std::to_string(summary->not_done), " not: "});
      for (size_t index = 0; index < summary->named.size(); ++index) {
        const several_summary::not_done_call& call = summary->named[index];
        if (index != 0) line.append(", ");
        append_call_name(line, context, call.call_number);
        append_pieces(line, {" (", reason_of(call.reason)->words, ")"});
      }
      if (summary->not_done > summary->named.size())
        line.append(summary->named.empty() ? "&#8230;" : ", &#8230;");
    }
    line.append(".");
  }
  context.response.whole_line(line.append("</b></p>"));
}

}  // namespace amw
