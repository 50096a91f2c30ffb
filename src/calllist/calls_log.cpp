// calls_log.cpp: the answering machine's calls log as a one-column table with a text filter.
#include "calllist/calls_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "calllist/calls_list_keys.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "text/html.h"
#include "text/text.h"
#include "web/form_value.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// The page's own form sends "callslog=&listonly=" and then the typed text: the text begins
// after the fields that follow the key.
const std::string form_indent(50, ' ');

struct calls_log_filter {
  std::string text;  // the typed text in the code page, decoded; empty lets every line through
  form_fault fault = form_fault::none;
  std::string_view sent;  // as the form sent it
};

// The form sends UTF-8 (a typed space as '+', punctuation and letters as %XX), so the text
// is decoded fully and turned into the machine's code page, in which the log is written.
// Lines of the log never hold CR, LF or Ctrl-Z, so a text with one of them could match
// nothing, and one with a NUL byte nothing sensible: such a text lets no line through.
calls_log_filter requested_filter(const form_fields& input, const code_page& page) {
  if (!input.has(calls_keys::calls_log_filter)) return {};
  std::string_view sent = input.encoded(calls_keys::calls_log_filter);
  form_value typed = decode_form_value(sent, page);
  return {std::move(typed.text), typed.fault, sent};
}

// The name under the heading: the text after the last directory separator or colon.
std::string_view heading_name(std::string_view file_name) {
  size_t separator = file_name.find_last_of(":/");
  return separator == std::string_view::npos ? file_name : file_name.substr(separator + 1);
}

// A refused filter text is told inside the form, above its field, which keeps what was typed.
void write_filter_form(request_context& context, std::string_view file_name,
                       const calls_log_filter& filter, const refused_field* refusal) {
  line_writer& out = context.response;
  const code_page& page = *context.config.machine_code_page;
  // Lines with escaped values are written whole: a cut would break an entity or a tag.
  out.whole_line("<center><h2>" + html_text(heading_name(file_name), page) + "</h2></center>");
  out.line("<p><center>");
  out.line("<form action=\"" + context.config.cgi_exe_name_amweb +
           "\" method=get accept-charset=\"utf-8\"> <font size=2> ");
  out.line(form_indent + "<input type=hidden name=\"" + std::string(calls_keys::calls_log) +
           "\" value=\"\">");
  if (refusal) write_refusal_line(out, *refusal);
  out.whole_line(
      "  <label for=\"listonly\">List all entry's with this string only:</label> &#160; "
      "<input id=\"listonly\" type=text name=\"listonly\" "
      "value=\"" +
      (refusal ? refusal->typed : html_attr(filter.text, page)) + "\">");
  out.line(form_indent + "<input type=submit value=\"Set\">");
  out.line(form_indent + "<input type=reset value=\"Clear\">");
  out.line("</font></form> <p>");
  out.line("<table class=\"log\" align=center border=1 cellspacing=0 cellpadding=0>");
}

// One row per line that holds the filter text, alternating unshaded and shaded.
void write_rows(request_context& context, line_reader& log, const calls_log_filter& filter) {
  line_writer& out = context.response;
  const std::string shaded_cell = "<tr><td bgcolor=" + context.config.html_table_color + ">&#160;";
  bool shaded = false;
  std::string line;  // reused: a log of a million lines costs no allocation per line
  while (log.next_line(line)) {
    if (filter.fault != form_fault::none ||
        (!filter.text.empty() && line.find(filter.text) == std::string::npos))
      continue;
    // Written whole, straight into the response: the row is never formed on its own.
    out.raw(shaded ? std::string_view(shaded_cell) : std::string_view("<tr><td>&#160;"));
    write_html_text(out, line, *context.config.machine_code_page);
    out.raw("&#160;</td></tr>\r\n");
    shaded = !shaded;
  }
}

}  // namespace

outcome show_calls_log(request_context& context, const form_fields& input) {
  context.log.write("Display calls log file.");
  calls_log_filter filter = requested_filter(input, *context.config.machine_code_page);
  std::optional<refused_field> refusal;
  if (filter.fault != form_fault::none && filter.fault != form_fault::control_byte)
    refusal = refuse_field(context, calls_keys::calls_log_filter, filter.sent, filter.fault);
  write_page_top(context, "AnsaMat-(Web)-Calls-List", "Calls Log");
  const std::string& configured = context.config.amw_calls_log;
  std::string file_name = native_path(configured);
  unique_fd log_file;
  if (!file_name.empty()) {
    // Nothing when it cannot be opened, and also for a directory or FIFO of that name.
    log_file = open_regular_file(name_on_disk(file_name), O_RDONLY);
    if (!log_file) {
      context.response.line("Cant open " + configured + " !");
      write_page_end(context.response, {});
      return outcome::page_written();
    }
  }
  write_filter_form(context, file_name, filter, refusal ? &*refusal : nullptr);
  if (log_file) {
    line_reader log(std::move(log_file), file_name);
    write_rows(context, log, filter);
  }
  context.response.line("</table>");
  write_page_end(context.response, {});
  return outcome::page_written();
}

}  // namespace amw
