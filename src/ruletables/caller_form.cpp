// caller_form.cpp: write_caller_form, the form of a caller rule.
//
// The form is posted to the program itself; its first field, "savecaller" with the mode,
// is the dispatcher's key. Empty it is the form of a new rule; filled it shows a stored
// rule to change, or a sent form that was refused, each reason beside its field.
#include <span>
#include <string>

#include "platform/ascii.h"
#include "ruletables/caller_pages.h"
#include "ruletables/caller_rule.h"
#include "ruletables/list_page.h"
#include "text/html.h"
#include "text/text.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// What the form shows at its fields after a refused save: each refused field marked and tied
// to its message beside it, the first one focused, and a value that could not be read into the
// code page as it was typed, so nothing typed is lost.
class field_marks {
 public:
  field_marks(const caller_form_fields& form, std::span<const field_refusal> refusals,
              const code_page& page)
      : form_(form), refusals_(refusals), page_(page) {}

  // The attributes of the field's tag: nothing for a field that was not refused.
  std::string attributes(std::string_view id) const {
    if (!refusal_of(id)) return {};
    return refused_field_attributes(id, !refusals_.empty() && refusals_.front().field == id);
  }

  // The message after the field, a space before it; nothing for a field that was not refused.
  std::string message(std::string_view id) const {
    const field_refusal* refusal = refusal_of(id);
    std::string text;
    if (refusal) text.append(" ").append(refusal_markup(refusal->text, id));
    return text;
  }

  // The value attribute of a text input; nothing for an empty value, as the empty form has.
  std::string value_attribute(std::string_view id, std::string_view value) const {
    for (const unreadable_field& sent : form_.unreadable)
      if (sent.name == id) return " value=\"" + typed_text_attr(sent.sent) + "\"";
    if (value.empty()) return {};
    return " value=\"" + html_attr(value, page_) + "\"";
  }

 private:
  const field_refusal* refusal_of(std::string_view id) const {
    for (const field_refusal& refusal : refusals_)
      if (refusal.field == id) return &refusal;
    return nullptr;
  }

  const caller_form_fields& form_;
  std::span<const field_refusal> refusals_;
  const code_page& page_;
};

// A text field with its label, as two cells: the label's cell from its label on (the caller
// opens it), the gap, and the field's whole cell.
std::string labelled_field(std::string_view id, std::string_view label, std::string_view gap,
                           std::string_view size, std::string_view max_length,
                           std::string_view value, const field_marks& marks) {
  std::string cells;
  append_pieces(cells,
                {"<label for=\"", id, "\">", label, "</label></td>", gap, "<td><input id=\"", id,
                 "\" type=text name=\"", id, "\" size=", size, " maxlength=", max_length});
  return cells.append(marks.value_attribute(id, value))
      .append(marks.attributes(id))
      .append(">")
      .append(marks.message(id))
      .append("</td>");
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
                   html_text(ascii_lowered(name), page));
  }
  if (!offered)
    out.whole_line("  <option value=\"" + html_attr(chosen, page) + "\" selected> " +
                   html_text(ascii_lowered(chosen), page));
}

void write_sound_select(line_writer& out, std::string_view id, std::string_view label,
                        const std::string& chosen, const std::string& configured_directory,
                        const code_page& page, const field_marks& marks) {
  std::string line;
  append_pieces(line, {"<tr><td><label for=\"", id, "\">", label,
                       "</label></td><td><font size=2><select id=\"", id, "\" name=\"", id, "\"",
                       marks.attributes(id), ">"});
  out.line(line);
  write_sound_options(out, chosen, configured_directory, page);
  out.whole_line("</select></font>" + marks.message(id) + "</td></tr>");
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
                              const code_page& page, const field_marks& marks) {
  out.line("</table><p><table align=center cellpadding=10 border=0>");
  out.line("<tr><td><label for=\"react\">Reaction:</label></td>       <td>");
  out.line("<select id=\"react\" name=\"react\" size=1" + marks.attributes("react") + ">");
  write_reaction_options(out, form.reaction, page);
  out.whole_line("  </select>" + marks.message("react") + "</td>");
  out.whole_line("    <td>" + labelled_field("maxrec", "Max Record Time:", "", "5", "5",
                                             form.max_record, marks));
  out.whole_line(
      "    <td>" +
      labelled_field("adelay", "Answer Delay:", "   ", "5", "5", form.answer_delay, marks) +
      "</tr>");
  out.line("</table>");
}

}  // namespace

void write_caller_form(request_context& context, const caller_form_fields& form,
                       std::span<const field_refusal> refusals) {
  const web_config& settings = context.config;
  const code_page& page = *settings.machine_code_page;
  const field_marks marks(form, refusals, page);
  line_writer& out = context.response;
  write_page_start(context, "Edit Caller.", "Ansamat-(Web)-Caller-List", {});
  out.line("<center><h1>Edit caller</h1></center>");
  write_paragraph(out);
  out.line("");
  out.line("<form method=post action=\"" + settings.cgi_exe_name_caller +
           "\" accept-charset=\"utf-8\">");
  out.whole_line("<input type=hidden name=\"" + std::string(caller_keys::save_rule) +
                 "\" value=\"" + html_attr(form.mode, page) + "\">");
  out.line("<table align=center cellspacing=10>");
  out.whole_line(
      "<tr><td>" +
      labelled_field("number", "Phone number of caller:", "", "15", "20", form.number, marks) +
      "</tr>");
  out.whole_line("<tr><td>" +
                 labelled_field("name", "Presented string:", "", "25", "45", form.name, marks) +
                 "</tr>");
  out.line("<tr><td>&nbsp;</td></tr>");
  write_sound_select(out, "welcome", "Welcome Soundfile:", form.welcome, settings.welcome_wav_path,
                     page, marks);
  write_sound_select(out, "ringing", "Ringing Soundfile:", form.ringing, settings.ringing_wav_path,
                     page, marks);
  out.whole_line("<tr><td>" +
                 labelled_field("callb", "Callback number:", "", "15", "20", form.callback, marks) +
                 "</tr>");
  write_reaction_and_times(out, form, page, marks);
  out.line("<center><input type=submit value=\"Save\"></center>");
  out.line("</form>");
  write_page_end(out);
}

void show_caller_form(request_context& context) { write_caller_form(context, {}, {}); }

}  // namespace amw
