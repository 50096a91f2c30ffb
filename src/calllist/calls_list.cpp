// calls_list.cpp: the calls list page: filter form, target options and one row per call.
#include "calllist/calls_list.h"

#include <algorithm>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "calllist/call_notices.h"
#include "calllist/call_window.h"
#include "calllist/calls_list_keys.h"
#include "calllist/list_controls.h"
#include "calllist/several_calls.h"
#include "machine/call_index.h"
#include "text/html.h"
#include "text/text.h"
#include "web/cross_site.h"
#include "web/form_refusal.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// The checkbox line of one kind of call in the filter form.
void write_kind_checkbox(line_builder& lines, std::string_view value, bool checked,
                         std::string_view label, std::string_view end) {
  lines.write({"<label><input type=checkbox name=display value=\"", value, "\"",
               checked ? " checked" : "", "><font size=2>", label, "</font></label></a>", end});
}

// Field 2 of a port table line: the text after the first '|' up to the next one, empty when
// the line has fewer than two.
std::string_view port_name(std::string_view line) {
  size_t first = line.find('|');
  if (first == std::string_view::npos) return {};
  size_t second = line.find('|', first + 1);
  if (second == std::string_view::npos) return {};
  return line.substr(first + 1, second - first - 1);
}

bool port_offered(const client_access& access, std::string_view name) {
  if (!access.limited_access) return true;
  return !access.allowed_target_text.empty() &&
         name.find(access.allowed_target_text) != std::string_view::npos;
}

// The options of the target select. Without limited access the current choice comes first,
// so the browser preselects it, then "All targets"; then the port names of the data
// directory's port table (also in trashcan mode).
void write_target_options(request_context& context, const sort_rules& rules) {
  line_writer& out = context.response;
  const code_page& page = *context.config.machine_code_page;
  line_reader ports(context.config.ansamat_path + "ansamat.prt");
  if (!context.access.limited_access) {
    if (rules.list_target != "All")
      out.whole_line(" <option>" + html_text(rules.list_target, page));
    out.line(" <option>All targets");
  }
  if (!ports.is_open()) {
    out.line("<option> Cant open ANSAMAT.PRT");
    context.log.write("Error - Cant open ansamat.prt !");
    return;
  }
  std::string line;
  while (ports.next_line(line)) {
    if (line.starts_with('#')) continue;
    std::string_view name = port_name(line);
    if (port_offered(context.access, name)) out.whole_line(" <option>" + html_text(name, page));
  }
}

// Under the trashcan's heading: the way back to the calls list, which switches the trashcan
// off as the trashcan picture does.
void write_trashcan_way_back(request_context& context, line_builder& lines) {
  lines.write({"<nav class=\"back\"><center><a href=\"", context.config.cgi_exe_name_amweb,
               "?trashcan\">Back to the calls list</a></center></nav>"});
}

// The top of the page below the banner or trashcan heading: the trashcan switch, the filter
// form, and the link that empties the trashcan or opens the calls log.
void write_filter_form(request_context& context, line_builder& lines, const sort_rules& rules,
                       const refused_field* refusal) {
  const web_config& settings = context.config;
  line_writer& out = context.response;
  out.line("<br><table align=center width=100% border=0 cellspacing=0 cellpadding=0>");
  const std::string_view switch_words =
      context.calls.trashcan_mode ? "Back to the calls" : "Show trashcan";
  lines.write({"<tr><td valign=top>&nbsp;&nbsp;<a href=\"", settings.cgi_exe_name_amweb, "?",
               calls_keys::trashcan, "\"><img src=\"", settings.trashcan_pic, "\" alt=\"",
               switch_words, "\" title=\"", switch_words, "\" border=0></a></td>"});
  out.line("<td align=center>");
  // On a phone amw.js folds the form behind this button, so the newest calls come first on the
  // screen; without the script the button stays hidden and the form shown.
  out.line(
      "<button type=button class=\"fold\" aria-controls=\"filter\" aria-expanded=\"true\" "
      "hidden>Filter</button>");
  lines.write({"<form id=\"filter\" action=\"", settings.cgi_exe_name_amweb,
               "\" method=get accept-charset=\"utf-8\">"});
  out.line("<table align=center border=1 cellspacing=0 cellpadding=2><tr><td>");
  lines.write({"<input type=hidden name=\"", calls_keys::sorting, "\" value=\"\">"});
  write_kind_checkbox(lines, "voice", rules.list_voice_call, "Voice", " &nbsp; &nbsp;");
  write_kind_checkbox(lines, "data", rules.list_data_call, "Data", "<br>");
  write_kind_checkbox(lines, "recvoice", rules.list_voice_record, "Voice with Records",
                      " &nbsp; &nbsp;");
  lines.write({"<br><label><input type=checkbox name=hide value=\"nomessage\"",
               rules.list_hide_no_message ? " checked" : "",
               "><font size=2>Hide calls without a message</font></label>"});
  out.line("</td>");
  out.line("<td valign=\"center\"> <label for=\"target\"><font size=1>Target</font></label><br>");
  const bool target_refused = refusal && refusal->field == "target";
  if (target_refused) write_refusal_line(out, *refusal, "target");
  lines.write({"<select id=\"target\" name=\"target\" size=1",
               target_refused ? refused_field_attributes("target") : "", ">"});
  write_target_options(context, rules);
  out.line("</select></td>");
  write_list_choice_fields(lines, rules, refusal && refusal->field == "search" ? refusal : nullptr);
  out.line("<td valign=\"center\"><input type=submit value=\"Set\"></td>");
  out.line("</tr></table></form></td>");
  if (context.calls.trashcan_mode) {
    lines.write({"<td valign=top><a href=\"", settings.cgi_exe_name_amweb, "?",
                 calls_keys::ask_empty_trashcan, "\"><img src=\"", settings.delete_trashcan_pic,
                 "\" border=0 alt=\"Empty trashcan\" title=\"Empty trashcan\"></a></td>"});
  } else if (!settings.amw_calls_log.empty()) {
    lines.write({"<td valign=top><a href=\"", settings.cgi_exe_name_amweb, "?",
                 calls_keys::calls_log, "\"><img src=\"", settings.calls_log_pic,
                 "\" border=0 alt=\"Calls Log\" title=\"Calls Log\"></a></td>"});
  }
  out.line("</tr></table>");
}

// A line of a call's row that is the same for every call but for the call number in it.
struct numbered_line {
  std::string before, after;

  void write(line_builder& lines, std::string_view call_number) const {
    lines.write({before, call_number, after});
  }
};

// Lines of that kind, one after the other: links that would not fit the line limit together.
struct numbered_lines {
  std::vector<numbered_line> lines;

  void write(line_builder& to, std::string_view call_number) const {
    for (const numbered_line& line : lines) line.write(to, call_number);
  }
};

// The parts of the rows that are the same for every call of the page, formed once: a page
// of a hundred thousand calls would otherwise put each of them together as often. Where a
// picture says whether a recording was heard, [0] is the unheard and [1] the heard one.
struct row_parts {
  numbered_line row_start;  // with the row's id
  std::string unlinked_row_start;
  std::string voice_call_cell;
  std::string data_call_cell;
  std::string recording_cell[2];  // without links: a damaged call number
  numbered_line change_link[2];   // a click inverts the heard flag
  numbered_lines action_cell;     // move, or the question before a delete; and the restore
  numbered_lines action_start;    // the same, its cell left open for the playback link
  numbered_line play_link;
  std::string play_picture;
  numbered_line download_link;  // after the play link; it ends the cell
  std::string rule_link_start;  // the caller form's address for a number; empty: no such link
  numbered_line pick_cell;      // the checkbox of the form for several calls
  const code_page* page;        // of the values from the index files
};

// The start of a link of the call list program to one of its actions for a call; a link
// with a class has it written before its address.
std::string call_link_start(const web_config& settings, std::string_view action,
                            std::string_view link_class = {}) {
  std::string text = "<a ";
  if (!link_class.empty()) append_pieces(text, {"class=\"", link_class, "\" "});
  append_pieces(text, {"href=\"", settings.cgi_exe_name_amweb, "?", action, "="});
  return text;
}

std::string picture_cell(std::string_view picture, std::string_view alt) {
  std::string text;
  append_pieces(text, {"<td><img src=\"", picture, "\" alt=\"", alt, "\"></td>"});
  return text;
}

// A picture link says what it does in its alt text and, for the pointer, in its title.
std::string link_picture(std::string_view picture, std::string_view action) {
  std::string text;
  append_pieces(text, {"\"><img src=\"", picture, "\" border=0 alt=\"", action, "\" title=\"",
                       action, "\"></a>"});
  return text;
}

numbered_line change_link(const web_config& settings, std::string_view picture,
                          std::string_view alt, std::string_view page_suffix) {
  return {"<td>" + call_link_start(settings, calls_keys::change_status),
          std::string(page_suffix) + link_picture(picture, alt) + "</td>"};
}

// Where a delete cannot be undone, the row's link asks first. In trashcan mode a restore link
// comes before it. The classes place the links apart on a phone (amw.css).
numbered_lines action_links(const request_context& context, const std::string& page_suffix) {
  const web_config& settings = context.config;
  const std::string cell = "<td class=\"actions\">";
  if (settings.trashcan_enabled && !context.calls.trashcan_mode)
    return {{{cell + call_link_start(settings, calls_keys::move_call, "delete"),
              page_suffix + link_picture(settings.call_delete_pic, "Move to trashcan")}}};
  // Deleting for good is marked apart from the move (amw.css): it cannot be undone.
  numbered_line ask = {call_link_start(settings, calls_keys::ask_delete, "delete lasting"),
                       page_suffix + link_picture(settings.call_delete_pic, "Delete for good")};
  if (!context.calls.trashcan_mode) return {{{cell + ask.before, ask.after}}};
  return {{{cell + call_link_start(settings, calls_keys::restore_call, "restore"),
            page_suffix + link_picture(settings.restore_pic, "Restore")},
           ask}};
}

// The links of a row's changes carry the page shown ("&page=N" after the call number) when
// the list has more than one, so the browser comes back to it after the change.
row_parts make_row_parts(const request_context& context, size_t page_shown) {
  const web_config& settings = context.config;
  row_parts parts;
  parts.page = settings.machine_code_page;
  parts.row_start = {"<tr id=\"" + call_row_id(""),
                     "\" bgcolor=\"" + settings.html_table_color + "\">"};
  append_pieces(parts.unlinked_row_start, {"<tr bgcolor=\"", settings.html_table_color, "\">"});
  parts.voice_call_cell = picture_cell(settings.voice_call_pic, "Voice Call");
  parts.data_call_cell = picture_cell(settings.data_call_pic, "Data Call");
  parts.recording_cell[0] = picture_cell(settings.voice_record_pic, "New Recording");
  parts.recording_cell[1] = picture_cell(settings.voice_call_pic, "Heard Recording");
  const std::string page_suffix =
      page_shown == 0 ? std::string() : "&amp;page=" + std::to_string(page_shown);
  parts.change_link[0] =
      change_link(settings, settings.voice_record_pic, "Mark as heard", page_suffix);
  parts.change_link[1] = change_link(settings, settings.voice_call_pic, "Mark as new", page_suffix);
  parts.action_start = action_links(context, page_suffix);
  parts.action_cell = parts.action_start;
  parts.action_cell.lines.back().after.append("</td>");
  // The class finds the play link for playback in the page (amw.js).
  parts.play_link = {
      call_link_start(settings, settings.mp3_enabled ? calls_keys::play_mp3 : calls_keys::play_wave,
                      "play"),
      "\">"};
  parts.pick_cell = {"<td class=\"pick\"><input type=checkbox form=\"several\" name=\"" +
                         std::string(calls_keys::chosen_call) + "\" value=\"",
                     "\" aria-label=\"Choose this call\"></td>"};
  append_pieces(parts.play_picture, {"<img src=\"", settings.play_call_pic,
                                     "\" border=0 alt=\"Play\" title=\"Play\"></a>"});
  parts.download_link = {call_link_start(settings, calls_keys::download, "download"),
                         "\" download>Download</a></td>"};
  // Rules are the owner's: not for a client with limited access.
  if (!context.access.limited_access && !settings.cgi_exe_name_caller.empty())
    parts.rule_link_start = "<a class=\"rule\" href=\"" + settings.cgi_exe_name_caller + "?" +
                            std::string(calls_keys::caller_rule);
  return parts;
}

// A cell of a value from the index file, escaped (and converted, for the caller).
void write_value_cell(line_builder& lines, std::string_view value, const code_page& page,
                      void (*append_shown)(std::string& to, std::string_view value,
                                           const code_page& page)) {
  std::string& text = lines.start();
  text.append("<td>");
  append_shown(text, value, page);
  text.append("</td>");
  lines.write_whole();
}

// A caller that is a number as the machine writes it: digits, a '+' before them at most.
bool is_phone_number(std::string_view caller) {
  if (caller.starts_with('+')) caller.remove_prefix(1);
  return caller.size() >= 3 &&
         std::ranges::all_of(caller, [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of a transcript that holds more than blanks; empty for none.
std::string_view first_transcript_line(std::string_view text) {
  const size_t start = text.find_first_not_of(" \n");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find('\n'));
}

// Under the caller: the first line of the recording's transcript, marked as made by the machine,
// which opens to the whole text without a script. The stylesheet cuts a long first line and
// hides it while the whole text is shown.
void append_transcript(std::string& text, std::string_view transcript) {
  const std::string_view first_line = first_transcript_line(transcript);
  if (first_line.empty()) return;
  text.append(
      "<details class=\"transcript\"><summary title=\"Transcript (automatic)\">"
      "<span class=\"auto\">Transcript (automatic)</span> <span class=\"first\">");
  append_utf8_html(text, first_line, " ");
  text.append("</span></summary><div class=\"text\">");
  append_utf8_html(text, transcript.substr(transcript.find_first_not_of(" \n")), "<br>");
  text.append("</div></details>");
}

// A number is a link to call it back and, for the owner, one to the caller form of its rule
// (the rule of the number for editing where there is one, amw_caller decides). The transcript
// of a recording follows, where one was made.
void write_caller_cell(line_builder& lines, const row_parts& parts, std::string_view caller,
                       bool linked, std::string_view transcript) {
  std::string& text = lines.start();
  text.append("<td>");
  if (!linked || !is_phone_number(caller)) {
    append_machine_text(text, caller, *parts.page);
  } else {
    append_pieces(text, {"<a class=\"tel\" href=\"tel:", caller, "\">", caller, "</a>"});
    if (!parts.rule_link_start.empty()) {
      append_pieces(text, {" ", parts.rule_link_start});
      append_url_arg(text, caller);
      text.append("\">Rule for this caller</a>");
    }
  }
  append_transcript(text, transcript);
  text.append("</td>");
  lines.write_whole();
}

// Date, time, caller and target, escaped; the caller's letters converted as well.
void write_call_cells(line_builder& lines, const row_parts& parts, const call_record& record,
                      bool linked, std::string_view transcript = {}) {
  const code_page& page = *parts.page;
  write_value_cell(lines, record.call_date, page, append_html_text);
  write_value_cell(lines, record.call_time, page, append_html_text);
  write_caller_cell(lines, parts, record.caller, linked, transcript);
  write_value_cell(lines, record.target, page, append_html_text);
}

// One row. A record that names no call (a damaged index file) goes into no link: the row is
// shown without its action links, which would be refused anyway; so is a second row that
// names a call an earlier row named, so that no id repeats and no link names another row's
// call.
void write_call_row(line_builder& lines, const row_parts& parts, const call_record& record,
                    call_kind kind, bool no_message, bool linked, std::string_view transcript) {
  line_writer& out = lines.out();
  const std::string_view number = record.call_number;
  if (linked)
    parts.row_start.write(lines, number);
  else
    out.line(parts.unlinked_row_start);
  if (kind != call_kind::voice_record) {
    out.line(kind == call_kind::voice_call ? parts.voice_call_cell : parts.data_call_cell);
    write_call_cells(lines, parts, record, linked);
    out.line("<td>&nbsp;</td>");
    if (linked)
      parts.action_cell.write(lines, number);
    else
      out.line("<td>&nbsp;</td>");
  } else {
    // The first cell's picture says whether the recording was heard; a click inverts that.
    if (linked)
      parts.change_link[record.heard].write(lines, number);
    else
      out.line(parts.recording_cell[record.heard]);
    write_call_cells(lines, parts, record, linked, transcript);
    // A recording judged to hold no message is told plainly, without a new message's bold.
    std::string& text = lines.start();
    text.append(no_message ? "<td align=center class=\"nomessage\">No message, "
                           : "<td align=center><b>");
    append_html_text(text, record.rec_time, *parts.page);
    text.append(no_message ? " sec.</td>" : " sec.</b></td>");
    lines.write_whole();
    if (linked) {
      parts.action_start.write(lines, number);
      parts.play_link.write(lines, number);
      out.line(parts.play_picture);
      parts.download_link.write(lines, number);
    } else {
      out.line("<td>&nbsp;</td>");
    }
  }
  if (linked)
    parts.pick_cell.write(lines, number);
  else
    out.line("<td class=\"pick\"></td>");
  out.line("</tr>");
}

// Reads and writes the calls of the window one at a time, in the order chosen.
void write_call_rows(const request_context& context, line_builder& lines, call_window& window) {
  // With one page there is no other to come back to.
  const row_parts parts = make_row_parts(context, window.pages() > 1 ? window.page() : 0);
  std::bitset<10000> named;  // the call numbers the page's rows name so far
  window.for_each_row(
      [&](const call_record& record, call_kind kind, bool no_message, std::string_view transcript) {
        bool linked = is_call_number(record.call_number);
        if (linked) {
          size_t number = std::stoul(record.call_number);
          linked = !named.test(number);
          named.set(number);
        }
        write_call_row(lines, parts, record, kind, no_message, linked, transcript);
      });
}

}  // namespace

void show_calls_list(request_context& context) { show_calls_list_with(context, nullptr); }

outcome show_calls_list_page(request_context& context, const form_fields& input) {
  show_calls_list_with(context, nullptr, nullptr, requested_page(input));
  return outcome::page_written();
}

outcome show_call_not_found(request_context& context, std::string_view call_number,
                            const form_fields& input) {
  context.log.write("Call " + std::string(call_number) + " not found.");
  return show_call_notice(context, {call_notice_kind::gone, std::string(call_number)}, input);
}

outcome show_call_notice(request_context& context, const call_notice& notice,
                         const form_fields& input) {
  show_calls_list_with(context, &notice, nullptr, requested_page(input));
  return outcome::page_written();
}

outcome show_several_notice(request_context& context, const form_fields& input) {
  call_notice notice{call_notice_kind::several, ""};
  notice.summary = input.encoded(calls_keys::several_done);
  return show_call_notice(context, notice, input);
}

outcome set_sort_rules(request_context& context, const form_fields& form) {
  context.log.write("Set new sorting rules. (" + form.raw() + ")");
  if (refuse_cross_site(context, "sorting")) return outcome::main_page();
  requested_sort_rules requested = sort_rules_from_query(form, *context.config.machine_code_page);
  if (requested.fault == form_fault::control_byte) {
    context.log.write("Sorting rules refused: the " + std::string(requested.faulty_field) +
                      " holds a control character.");
    return outcome::main_page();
  }
  if (requested.fault != form_fault::none) {
    const refused_filter refused{
        requested.rules,
        refuse_field(context, requested.faulty_field, requested.faulty_value, requested.fault)};
    show_calls_list_with(context, nullptr, &refused);
    return outcome::page_written();
  }
  if (!sort_rules_file_name(context)) {
    context.log.write("Sorting rules not stored: the client address cannot name a file.");
    return outcome::main_page();
  }
  return write_sort_rules(context, requested.rules);
}

namespace {

// The page: the rows under the rules, the filter form with the rules it shows (those sent,
// where a value was refused; the stored ones, where the rows follow others), and the notice,
// whose Undo link carries the page in the address (0: none).
void write_calls_list(request_context& context, const sort_rules& rules,
                      const sort_rules& form_rules, const refused_field* refusal,
                      const call_notice* notice, size_t page) {
  line_writer& out = context.response;
  line_builder lines(out);
  write_html_header(context);
  write_head(context, "AnsaMat-(Web)-Calls-List");
  write_banner(out);
  // The trashcan's heading stands where the menu bar would, with the way back under it.
  if (context.calls.trashcan_mode) {
    write_main_start(out, "Trashcan");
    out.line("<center><font size=6>TRASHCAN</font></center>");
    write_trashcan_way_back(context, lines);
  } else {
    write_menu_bar(context);
    write_main_start(out, "Calls List");
  }
  write_filter_form(context, lines, form_rules, refusal);
  if (notice) write_call_notice(context, *notice, page);
  write_mail_failure_notice(context);
  call_window window = client_call_window(context, rules);
  if (window.paged()) write_page_links(context, lines, window);
  write_several_form(context, window.pages() > 1 ? window.page() : 0);
  // These bytes stand inside the page body as they always have; browsers ignore them.
  out.raw("\n\r<!--  BEGIN CALLS TABLE  //-->\n\r\r\n");
  // The heard picture lets amw.js show a recording played to its end as heard.
  lines.write({"<table class=\"calls\" data-heard-picture=\"", context.config.voice_call_pic,
               "\" border=1 align=center cellspacing=0 cellpadding=6>"});
  out.whole_line(
      "<tr><td></td><td role=columnheader>Date</td><td role=columnheader>Time</td>"
      "<td role=columnheader>Caller</td><td role=columnheader>Target</td>"
      "<td role=columnheader>RecTime</td><td role=columnheader>Action</td>"
      "<td role=columnheader class=\"pick\">Choose</td></tr>");
  write_call_rows(context, lines, window);
  write_summary_caption(lines, window);
  out.line("</table>");
  // The same links below the last row: on a phone a page of cards is long.
  if (window.paged() && window.matching() != 0) write_page_links(context, lines, window);
  write_page_end(out, "</BODY> </HTML>");
}

}  // namespace

void show_calls_list_with(request_context& context, const call_notice* notice,
                          const refused_filter* refused, size_t page) {
  context.log.write("Display calling list.");
  sort_rules rules = read_sort_rules(context);
  if (page != 0) rules.list_page = page;  // the page in the address, not the stored one
  write_calls_list(context, rules, refused ? refused->sent : rules,
                   refused ? &refused->refusal : nullptr, notice, page);
}

void show_calls_list_under(request_context& context, const sort_rules& shown_rules,
                           const call_notice& notice) {
  context.log.write("Display calling list.");
  write_calls_list(context, shown_rules, read_sort_rules(context), nullptr, &notice, 0);
}

}  // namespace amw
