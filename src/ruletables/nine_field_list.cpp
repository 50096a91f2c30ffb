// nine_field_list.cpp: rows of nine-field entries: switch, number, name, reaction, sounds,
// times and callback.
#include "ruletables/nine_field_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "text/html.h"
#include "text/text.h"
#include "web/page_frame.h"

namespace amw {

namespace {

constexpr std::string_view default_cell = " <td align=center><font size=2>Default</font></td>";

// The file part of a stored sound path in lower case, shown: C:\SOUNDS\Hallo.WAV is
// hallo.wav. Lower case first: the conversion's entities have capitals of their own.
void append_sound_file(std::string& to, std::string_view path, const code_page& page) {
  append_machine_text(to, ascii_lowered(sound_file_part(path)), page);
}

// A cell after the Reaction: the default cell for "*", the shown value otherwise.
struct value_column {
  size_t field;  // counted from 1
  std::string_view before;
  void (*append_shown)(std::string& to, std::string_view value, const code_page& page);
  std::string_view after;
};

// The columns after the Reaction: Welcome, Ringing, MaxRecTime, AnswerDelay and CallBack.
constexpr value_column value_columns[] = {
    {3, " <td align=center>&nbsp;<font size=2><b>", append_sound_file, "</b></font></td>"},
    {8, " <td align=center>&nbsp;<font size=2><b>", append_sound_file, "</b></font></td>"},
    {5, " <td align=center><font size=2><b>", append_html_text, "</b></font></td>"},
    {6, " <td align=center><font size=2><b>", append_html_text, "</b></font></td>"},
    {9, " <td align=center><font size=2>", append_html_text, "</b></font></td>"},
};

void write_column_heads(line_writer& out) {
  // The class lets a phone fold the columns after the name (amw.css).
  out.line(
      "<br><table class=\"rules\" align=center border=1 cellspacing=0 cellpadding=2 width=90%>");
  out.line(
      "<tr><td></td><td role=columnheader>&nbsp;Number</td><td role=columnheader>&nbsp;Name</td>");
  out.line(
      "    <td role=columnheader align=center><font size=1>Reaction</font></td> "
      "<td role=columnheader align=center><font size=1>Welcome</font></td>");
  out.line(
      "    <td role=columnheader align=center><font size=1>Ringing</font></td> "
      "<td role=columnheader align=center><font size=1>MaxRecTime</font></td>");
  out.line(
      "    <td role=columnheader align=center><font size=1>AnswerDelay</font></td> "
      "<td role=columnheader align=center><font size=1>CallBack</font></td></tr>");
}

// Number and Name: in the smaller font while the entry is inactive.
void write_number_and_name(line_builder& lines, const nine_field_style& style,
                           const std::vector<std::string_view>& fields, bool active,
                           const code_page& page) {
  std::string& number = lines.start();
  number.append(active ? " <td>&nbsp;" : " <td>&nbsp;<font size=2>");
  append_html_text(number, fields[0], page);
  number.append(active ? std::string_view("&nbsp;</td>") : style.inactive_number_end);
  lines.write_whole();
  std::string& name = lines.start();
  name.append(active ? " <td>&nbsp;" : " <td>&nbsp;<font size=2>");
  append_machine_text(name, fields[1], page);
  name.append(active ? style.active_name_end : style.inactive_name_end);
  lines.write_whole();
}

// The last cell of a row: the links that change and delete the entry, percent-encoded like
// the switch link. The text around the key is formed once per page.
class action_cell {
 public:
  action_cell(const web_config& settings, const nine_field_style& style) {
    if (style.edit_key.empty()) return;
    const std::string& program = settings.*style.links.program;
    append_pieces(before_edit_,
                  {" <td><font size=2><a href=\"", program, "?", style.edit_key, "="});
    append_pieces(before_delete_,
                  {"\">Edit</a> &nbsp;<a href=\"", program, "?", style.delete_key, "="});
  }

  void write(line_builder& lines, std::string_view key) const {
    if (before_edit_.empty()) return;
    std::string& cell = lines.start();
    cell.append(before_edit_);
    append_url_arg(cell, key);
    cell.append(before_delete_);
    append_url_arg(cell, key);
    cell.append("\">Delete</a></font></td>");
    lines.write_whole();
  }

 private:
  std::string before_edit_;
  std::string before_delete_;
};

// The cells of one entry.
struct row_cells {
  const switch_cell& switches;
  const action_cell& actions;
};

void write_row(line_builder& lines, const rule_table& table, const nine_field_style& style,
               const row_cells& cells, const std::vector<std::string_view>& fields,
               const code_page& page) {
  line_writer& out = lines.out();
  const bool active = is_active(fields[table.flag_field - 1]);
  out.line(style.row_start);
  cells.switches.write(lines, fields[0], active);
  write_number_and_name(lines, style, fields, active, page);
  auto reaction = std::find_if(style.reactions.begin(), style.reactions.end(),
                               [&](const reaction_cell& r) { return r.value == fields[3]; });
  if (reaction != style.reactions.end()) out.line(reaction->cell);
  for (const value_column& column : value_columns) {
    std::string_view value = fields[column.field - 1];
    if (value == "*") {
      out.line(default_cell);
      continue;
    }
    std::string& cell = lines.start();
    cell.append(column.before);
    column.append_shown(cell, value, page);
    cell.append(column.after);
    lines.write_whole();
  }
  cells.actions.write(lines, fields[0]);
  out.line("</tr>");
}

}  // namespace

void write_nine_field_list(request_context& context, const rule_table& table,
                           const nine_field_style& style) {
  line_builder lines(context.response);
  write_column_heads(context.response);
  const switch_cell switches(context.config, style.links);
  const action_cell actions(context.config, style);
  for_each_listed_entry(context, table, [&](const std::vector<std::string_view>& fields) {
    write_row(lines, table, style, {switches, actions}, fields, *context.config.machine_code_page);
  });
  context.response.line("</table>");
  write_page_end(context.response);
}

}  // namespace amw
