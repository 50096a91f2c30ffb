// caller_form.cpp: write_caller_form, the form of a caller rule.
//
// The form is posted to the program itself; its first field, "savecaller" with the mode,
// is the dispatcher's key. Empty it is the form of a new rule; filled it shows a stored
// rule to change, or a sent form that was refused, above it the reasons.
#include <span>
#include <string>

#include "ruletables/caller_pages.h"
#include "ruletables/caller_rule.h"
#include "ruletables/list_page.h"
#include "text/html.h"
#include "text/text.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// The value attribute of a text input; nothing for an empty value, as the empty form has.
std::string value_attribute(std::string_view value, const code_page& page) {
  if (value.empty()) return {};
  return " value=\"" + html_attr(value, page) + "\"";
}

// A text field with its label, as two cells: the label's cell from its label on (the caller
// opens it), the gap, and the field's whole cell.
std::string labelled_field(std::string_view id, std::string_view label, std::string_view gap,
                           std::string_view size, std::string_view max_length,
                           std::string_view value, const code_page& page) {
  std::string cells;
  append_pieces(cells,
                {"<label for=\"", id, "\">", label, "</label></td>", gap, "<td><input id=\"", id,
                 "\" type=text name=\"", id, "\" size=", size, " maxlength=", max_length});
  return cells.append(value_attribute(value, page)).append("></td>");
}

// The first option of a select needs no mark: a browser chooses it when no other is marked.
std::string_view selected_when(bool selected) { return selected ? " selected" : ""; }

// "Default", then every WAV file of the configured directory, shown in lower case and sent
// by its name. A chosen name that is not offered is shown as its own option, so the form
// says what it holds; saving it is refused.
void write_sound_options(line_writer& out, const std::string& chosen,
                         const std::string& configured_directory, const code_page& page) {
  out.line("  <option> Default");
  bool offered = chosen == "Default";
  for (std::string_view name : offered_sound_files(configured_directory)) {
    offered = offered || name == chosen;
    out.whole_line("  <option value=\"" + html_attr(name, page) + "\"" +
                   std::string(selected_when(name == chosen)) + "> " +
                   html_text(lower_case_letters(name), page));
  }
  if (!offered)
    out.whole_line("  <option value=\"" + html_attr(chosen, page) + "\" selected> " +
                   html_text(lower_case_letters(chosen), page));
}

void write_sound_select(line_writer& out, std::string_view id, std::string_view label,
                        const std::string& chosen, const std::string& configured_directory,
                        const code_page& page) {
  std::string line;
  append_pieces(line, {"<tr><td><label for=\"", id, "\">", label,
                       "</label></td><td><font size=2><select id=\"", id, "\" name=\"", id, "\">"});
  out.line(line);
  write_sound_options(out, chosen, configured_directory, page);
  out.line("</select></font></td></tr>");
}

void write_reaction_options(line_writer& out, const std::string& chosen, const code_page& page) {
  bool offered = false;
  for (std::string_view reaction : reaction_choices) {
    offered = offered || reaction == chosen;
    out.line(std::string("  <option")
                 .append(selected_when(reaction == chosen && reaction != "Default"))
                 .append("> ")
                 .append(reaction));
  }
  if (!offered) out.whole_line("  <option selected> " + html_text(chosen, page));
}

void write_reaction_and_times(line_writer& out, const caller_form_fields& form,
                              const code_page& page) {
  out.line("</table><p><table align=center cellpadding=10 border=0>");
  out.line("<tr><td><label for=\"react\">Reaction:</label></td>       <td>");
  out.line("<select id=\"react\" name=\"react\" size=1>");
  write_reaction_options(out, form.reaction, page);
  out.line("  </select></td>");
  out.whole_line("    <td>" +
                 labelled_field("maxrec", "Max Record Time:", "", "5", "5", form.max_record, page));
  out.whole_line(
      "    <td>" +
      labelled_field("adelay", "Answer Delay:", "   ", "5", "5", form.answer_delay, page) +
      "</tr>");
  out.line("</table>");
}

void write_refusals(line_writer& out, std::span<const std::string> refusals,
                    const code_page& page) {
  for (const std::string& refusal : refusals)
    out.whole_line("<center><font color=red><b>" + html_text(refusal, page) +
                   "</b></font></center>");
}

}  // namespace

void write_caller_form(request_context& context, const caller_form_fields& form,
                       std::span<const std::string> refusals) {
  const web_config& settings = context.config;
  const code_page& page = *settings.machine_code_page;
  line_writer& out = context.response;
  write_page_start(context, "Edit Caller.", "Ansamat-(Web)-Caller-List", {});
  out.line("<center><h1>Edit caller</h1></center>");
  write_paragraph(out);
  out.line("");
  write_refusals(out, refusals, page);
  out.line("<form method=post action=\"" + settings.cgi_exe_name_caller +
           "\" accept-charset=\"utf-8\">");
  out.whole_line("<input type=hidden name=\"" + std::string(field_name(caller_keys::save_rule)) +
                 "\" value=\"" + html_attr(form.mode, page) + "\">");
  out.line("<table align=center cellspacing=10>");
  out.whole_line(
      "<tr><td>" +
      labelled_field("number", "Phone number of caller:", "", "15", "20", form.number, page) +
      "</tr>");
  out.whole_line("<tr><td>" +
                 labelled_field("name", "Presented string:", "", "25", "45", form.name, page) +
                 "</tr>");
  out.line("<tr><td>&nbsp;</td></tr>");
  write_sound_select(out, "welcome", "Welcome Soundfile:", form.welcome, settings.welcome_wav_path,
                     page);
  write_sound_select(out, "ringing", "Ringing Soundfile:", form.ringing, settings.ringing_wav_path,
                     page);
  out.whole_line("<tr><td>" +
                 labelled_field("callb", "Callback number:", "", "15", "20", form.callback, page) +
                 "</tr>");
  write_reaction_and_times(out, form, page);
  out.line("<center><input type=submit value=\"Save\"></center>");
  out.line("</form>");
  write_page_end(out);
}

void show_caller_form(request_context& context) { write_caller_form(context, {}, {}); }

}  // namespace amw
