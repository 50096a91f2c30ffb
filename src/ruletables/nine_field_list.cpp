// nine_field_list.cpp: rows of nine-field entries: switch, number, name, reaction, sounds,
// times and callback.
#include "ruletables/nine_field_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/html.h"
#include "common/text.h"

namespace amw {

namespace {

constexpr std::string_view default_cell = " <td align=center><font size=2>Default</font></td>";

// The file part of a stored sound path in lower case: C:\SOUNDS\Hallo.WAV is hallo.wav.
std::string sound_file_name(std::string_view path) {
  std::string lower = lower_case_letters(path);
  size_t separator = lower.find_last_of("\\:");
  return separator == std::string::npos ? lower : lower.substr(separator + 1);
}

std::string shown_sound_file(std::string_view path) { return machine_text(sound_file_name(path)); }

// A cell after the Reaction: the default cell for "*", the shown value otherwise.
struct value_column {
  size_t field;  // counted from 1
  std::string_view before;
  std::string (*shown)(std::string_view);
  std::string_view after;
};

constexpr value_column value_columns[] = {
    {3, " <td align=center>&nbsp;<font size=2><b>", shown_sound_file, "</b></font></td>"},  // Welcome
    {8, " <td align=center>&nbsp;<font size=2><b>", shown_sound_file, "</b></font></td>"},  // Ringing
    {5, " <td align=center><font size=2><b>", html_text, "</b></font></td>"},  // MaxRecTime
    {6, " <td align=center><font size=2><b>", html_text, "</b></font></td>"},  // AnswerDelay
    {9, " <td align=center><font size=2>", html_text, "</b></font></td>"},     // CallBack
};

void write_column_heads() {
  line_writer& out = response();
  out.line("<br><table align=center border=1 cellspacing=0 cellpadding=2 width=90%>");
  out.line("<tr><td></td><td>&nbsp;Number</td><td>&nbsp;Name</td>");
  out.line("    <td align=center><font size=1>Reaction</font></td> <td align=center><font "
           "size=1>Welcome</font></td>");
  out.line("    <td align=center><font size=1>Ringing</font></td> <td align=center><font "
           "size=1>MaxRecTime</font></td>");
  out.line("    <td align=center><font size=1>AnswerDelay</font></td> <td align=center><font "
           "size=1>CallBack</font></td></tr>");
}

// Number and Name: in the smaller font while the entry is inactive.
void write_number_and_name(const nine_field_style& style, const std::vector<std::string>& fields,
                           bool active) {
  line_writer& out = response();
  const std::string number = html_text(fields[0]);
  const std::string name = machine_text(fields[1]);
  if (active) {
    out.line(" <td>&nbsp;" + number + "&nbsp;</td>");
    out.line(std::string(" <td>&nbsp;").append(name).append(style.active_name_end));
  } else {
    out.line(std::string(" <td>&nbsp;<font size=2>").append(number).append(style.inactive_number_end));
    out.line(std::string(" <td>&nbsp;<font size=2>").append(name).append(style.inactive_name_end));
  }
}

void write_row(const rule_table& table, const nine_field_style& style,
               const std::vector<std::string>& fields) {
  line_writer& out = response();
  const bool active = is_active(fields[table.flag_field - 1]);
  out.line(style.row_start);
  out.line(switch_cell(style.links, fields[0], active));
  write_number_and_name(style, fields, active);
  auto reaction = std::find_if(style.reactions.begin(), style.reactions.end(),
                               [&](const reaction_cell& r) { return r.value == fields[3]; });
  if (reaction != style.reactions.end()) out.line(reaction->cell);
  for (const value_column& column : value_columns) {
    const std::string& value = fields[column.field - 1];
    if (value == "*") {
      out.line(default_cell);
    } else {
      out.line(std::string(column.before).append(column.shown(value)).append(column.after));
    }
  }
  out.line("</tr>");
}

}  // namespace

void write_nine_field_list(const rule_table& table, const nine_field_style& style) {
  write_column_heads();
  for_each_listed_entry(table, [&](const std::vector<std::string>& fields) {
    write_row(table, style, fields);
  });
  response().line("</table>");
  response().line("</body></html>");
}

}  // namespace amw
