// caller_form.cpp: show_caller_form, the form for a new caller rule.
//
// The form has no receiving side: its submission matches no query key of the program and
// gets no answer. It shows what a new rule could be made of, above all the sound files the
// machine can play.
#include <string>

#include "common/html.h"
#include "common/page_frame.h"
#include "common/text.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "ruletables/caller_pages.h"
#include "ruletables/list_page.h"

namespace amw {

namespace {

// "Default", then every WAV file of the configured directory (used as configured: it ends
// with its own separator, and an empty value is the current directory).
void write_sound_options(line_writer& out, const std::string& configured_directory,
                         const code_page& page) {
  out.line("  <option> Default");
  for (std::string_view name :
       search_directory(native_path(configured_directory) + "*.wav", entry_kind::ordinary_files))
    out.line("  <option> " + html_text(lower_case_letters(name), page));
}

void write_sound_select(line_writer& out, std::string_view id, std::string_view label,
                        const std::string& configured_directory, const code_page& page) {
  std::string line;
  append_pieces(line, {"<tr><td><label for=\"", id, "\">", label,
                       "</label></td><td><font size=2><select id=\"", id, "\">"});
  out.line(line);
  write_sound_options(out, configured_directory, page);
  out.line("</select></font></td></tr>");
}

void write_reaction_and_times(line_writer& out) {
  out.line("</table><p><table align=center cellpadding=10 border=0>");
  out.line("<tr><td><label for=\"react\">Reaction:</label></td>       <td>");
  out.line("<select id=\"react\" name=\"react\" size=1>");
  for (std::string_view reaction : {"Default", "Normal", "Busy", "Refuse", "Unavail."})
    out.line(std::string("  <option> ").append(reaction));
  out.line("  </select></td>");
  out.line(
      "    <td><label for=\"maxrec\">Max Record Time:</label></td><td><input id=\"maxrec\" "
      "type=text name=\"maxrec\" size=5 maxlength=5></td>");
  out.line(
      "    <td><label for=\"adelay\">Answer Delay:</label></td>   <td><input id=\"adelay\" "
      "type=text name=\"adelay\" size=5 maxlength=5></td></tr>");
  out.line("</table>");
}

}  // namespace

void show_caller_form(request_context& context) {
  const web_config& settings = context.config;
  line_writer& out = context.response;
  write_page_start(context, "Edit Caller.", "Ansamat-(Web)-Caller-List");
  out.line("<center><h1>Edit caller</h1></center>");
  write_paragraph(out);
  out.line("");
  out.line("<form accept-charset=\"utf-8\">");
  out.line("<table align=center cellspacing=10>");
  out.line(
      "<tr><td><label for=\"number\">Phone number of caller:</label></td><td><input "
      "id=\"number\" type=text name=\"number\" size=15 maxlength=20></td></tr>");
  out.line(
      "<tr><td><label for=\"name\">Presented string:</label></td><td><input id=\"name\" "
      "type=text name=\"name\" size=25 maxlength=45></td></tr>");
  out.line("<tr><td>&nbsp;</td></tr>");
  write_sound_select(out, "welcome", "Welcome Soundfile:", settings.welcome_wav_path,
                     *settings.machine_code_page);
  write_sound_select(out, "ringing", "Ringing Soundfile:", settings.ringing_wav_path,
                     *settings.machine_code_page);
  out.line(
      "<tr><td><label for=\"callb\">Callback number:</label></td><td><input id=\"callb\" "
      "type=text name=\"callb\" size=15 maxlength=20></td></tr>");
  write_reaction_and_times(out);
  out.line("<center><input type=submit value=\"Save\"></center>");
  out.line("</form>");
  out.line("</body></html>");
}

}  // namespace amw
