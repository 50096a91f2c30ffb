// calls_log.cpp: the answering machine's calls log as a one-column table with a text filter,
// in pages of 200 lines, newest first unless the owner asks for the oldest.
#include "calllist/calls_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "calllist/call_search.h"
#include "calllist/calls_list_keys.h"
#include "calllist/pager.h"
#include "calllist/sort_rules.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "text/html.h"
#include "text/text.h"
#include "web/form_fields.h"
#include "web/form_value.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// The page's own form sends "callslog=&listonly=" and then the typed text: the text begins
// after the fields that follow the key.
const std::string form_indent(50, ' ');

// Lines of a page of the log.
constexpr size_t log_page_rows = 200;
// The page field's value that shows the whole log on one page, in the file's order, as it is
// streamed.
constexpr std::string_view whole_log = "all";
constexpr std::string_view oldest_first = "oldest";

struct calls_log_filter {
  std::string text;  // the typed text in the code page, decoded; empty lets every line through
  form_fault fault = form_fault::none;
  std::string_view sent;  // as the form sent it
};

// What the address asks to see besides the filter: the page and the order.
struct calls_log_view {
  bool whole = false;  // every line on one page, oldest first
  bool newest_first = true;
  size_t page = 1;  // a page past the end is the last one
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

calls_log_view requested_view(const form_fields& input) {
  calls_log_view view;
  view.whole = input.encoded(calls_keys::page_shown) == whole_log;
  view.newest_first = input.encoded(calls_keys::log_order) != oldest_first;
  view.page = std::max<size_t>(1, requested_page(input));
  return view;
}

// The address of the log with the filter and order shown, up to the page's value; escaped
// for an attribute. The filter goes as UTF-8, as the form sends it.
std::string log_address(const request_context& context, const calls_log_filter& filter,
                        const calls_log_view& view, bool with_filter) {
  std::string address =
      context.config.cgi_exe_name_amweb + "?" + std::string(calls_keys::calls_log);
  if (with_filter && !filter.text.empty()) {
    address.append("=&amp;").append(calls_keys::calls_log_filter).append("=");
    append_url_arg(address, url_decode_fully(filter.sent));
  }
  if (!view.newest_first)
    address.append("&amp;").append(calls_keys::log_order).append("=").append(oldest_first);
  return address;
}

// The name under the heading: the text after the last directory separator or colon.
std::string_view heading_name(std::string_view file_name) {
  size_t separator = file_name.find_last_of(":/");
  return separator == std::string_view::npos ? file_name : file_name.substr(separator + 1);
}

void write_order_choice(line_writer& out, const calls_log_view& view) {
  out.line(form_indent + "<label for=\"order\">Order</label> <select id=\"order\" name=\"" +
           std::string(calls_keys::log_order) + "\" size=1>");
  out.line(std::string(" <option value=\"newest\"") + (view.newest_first ? " selected" : "") +
           ">Newest first");
  out.line(std::string(" <option value=\"oldest\"") + (view.newest_first ? "" : " selected") +
           ">Oldest first");
  out.line("</select>");
}

// A refused filter text is told inside the form, above its field, which keeps what was typed.
// Clear leads to the log without a filter, in the order shown.
void write_filter_form(request_context& context, std::string_view file_name,
                       const calls_log_filter& filter, const calls_log_view& view,
                       const refused_field* refusal) {
  line_writer& out = context.response;
  const code_page& page = *context.config.machine_code_page;
  // Lines with escaped values are written whole: a cut would break an entity or a tag.
  out.whole_line("<center><h2>" + html_text(heading_name(file_name), page) + "</h2></center>");
  out.line("<p><center>");
  out.line("<form action=\"" + context.config.cgi_exe_name_amweb +
           "\" method=get accept-charset=\"utf-8\"> <font size=2> ");
  out.line(form_indent + "<input type=hidden name=\"" + std::string(calls_keys::calls_log) +
           "\" value=\"\">");
  if (refusal) write_refusal_line(out, *refusal, "listonly");
  out.whole_line(
      "  <label for=\"listonly\">List all entry's with this string only:</label> &#160; "
      "<input id=\"listonly\" type=text name=\"listonly\"" +
      (refusal ? refused_field_attributes("listonly") : std::string()) + " value=\"" +
      (refusal ? refusal->typed : html_attr(filter.text, page)) + "\">");
  write_order_choice(out, view);
  out.line(form_indent + "<input type=submit value=\"Set\">");
  out.line(form_indent + "<a class=\"clear\" href=\"" + log_address(context, filter, view, false) +
           "\">Clear</a>");
  out.line("</font></form> <p>");
}

// Reads the lines that hold the filter text (in any case) and hands each to take, in the
// file's order.
template <typename take_line>
void for_each_match(line_reader& log, const calls_log_filter& filter, take_line take) {
  if (filter.fault != form_fault::none) return;
  call_search search(filter.text);
  std::string line;  // reused: a log of a million lines costs no allocation per line
  while (log.next_line(line))
    if (search.matches(line)) take(line);
}

// The table's rows, alternating unshaded and shaded from its first.
class log_rows {
 public:
  explicit log_rows(request_context& context)
      : context_(context),
        shaded_cell_("<tr><td bgcolor=" + context.config.html_table_color + ">&#160;") {}

  void write(std::string_view line) {
    line_writer& out = context_.response;
    // Written whole, straight into the response: the row is never formed on its own.
    out.raw(shaded_ ? std::string_view(shaded_cell_) : std::string_view("<tr><td>&#160;"));
    write_html_text(out, line, *context_.config.machine_code_page);
    out.raw("&#160;</td></tr>\r\n");
    shaded_ = !shaded_;
  }

 private:
  request_context& context_;
  const std::string shaded_cell_;
  bool shaded_ = false;
};

void write_table_start(line_writer& out) {
  out.line("<table class=\"log\" align=center border=1 cellspacing=0 cellpadding=0>");
}

// The whole log, streamed in the file's order as it is read, under a link to its pages.
void write_whole_log(request_context& context, line_reader& log, const calls_log_filter& filter) {
  line_writer& out = context.response;
  out.line("<p class=\"pages\" align=center>All lines, oldest first &nbsp; <a href=\"" +
           log_address(context, filter, {}, true) + "&amp;" + std::string(calls_keys::page_shown) +
           "=1\">Pages of 200 lines</a></p>");
  write_table_start(out);
  log_rows rows(context);
  for_each_match(log, filter, [&](const std::string& line) { rows.write(line); });
  out.line("</table>");
}

// One page of the log: a first pass counts the matching lines, the second takes the page's.
// Newest first, the page's lines are kept (200 at the most) and written backwards.
void write_log_page(request_context& context, line_reader& counted, line_reader& log,
                    const calls_log_filter& filter, const calls_log_view& view) {
  page_span span{view.page, log_page_rows, 0};
  for_each_match(counted, filter, [&](const std::string&) { ++span.total; });
  span.page = std::min(span.page, span.pages());
  // The page's lines as positions among the matches in the file's order.
  const size_t shown = span.last_row() - (span.first_row() == 0 ? 0 : span.first_row() - 1);
  const size_t from = view.newest_first ? span.total - span.last_row() : span.first_row() - 1;
  line_builder lines(context.response);
  const std::string address = log_address(context, filter, view, true) + "&amp;" +
                              std::string(calls_keys::page_shown) + "=";
  const std::string tail = " | <a href=\"" + address + std::string(whole_log) + "\">All</a>";
  const pager_words words{"Lines", "No lines"};
  write_pager(lines, span, words, address, tail);
  write_table_start(context.response);
  log_rows rows(context);
  std::vector<std::string> kept;
  size_t position = 0;
  for_each_match(log, filter, [&](const std::string& line) {
    if (position >= from && position < from + shown) {
      if (view.newest_first)
        kept.push_back(line);
      else
        rows.write(line);
    }
    ++position;
  });
  for (auto line = kept.rbegin(); line != kept.rend(); ++line) rows.write(*line);
  context.response.line("</table>");
  if (span.total != 0) write_pager(lines, span, words, address, tail);
}

}  // namespace

outcome show_calls_log(request_context& context, const form_fields& input) {
  context.log.write("Display calls log file.");
  calls_log_filter filter = requested_filter(input, *context.config.machine_code_page);
  const calls_log_view view = requested_view(input);
  std::optional<refused_field> refusal;
  if (filter.fault != form_fault::none && filter.fault != form_fault::control_byte)
    refusal = refuse_field(context, calls_keys::calls_log_filter, filter.sent, filter.fault);
  write_page_top(context, "AnsaMat-(Web)-Calls-List", "Calls Log");
  const std::string& configured = context.config.amw_calls_log;
  std::string file_name = native_path(configured);
  // Nothing when it cannot be opened, and also for a directory or FIFO of that name. A page
  // reads the log twice: to count its lines, then to show the page's.
  auto open_log = [&] { return open_regular_file(name_on_disk(file_name), O_RDONLY); };
  unique_fd log_file, counted_file;
  if (!file_name.empty()) {
    log_file = open_log();
    if (!view.whole) counted_file = open_log();
    if (!log_file || (!view.whole && !counted_file)) {
      context.response.line("Cant open " + configured + " !");
      write_page_end(context.response, {});
      return outcome::page_written();
    }
  }
  write_filter_form(context, file_name, filter, view, refusal ? &*refusal : nullptr);
  if (!log_file) {
    write_table_start(context.response);
    context.response.line("</table>");
  } else if (view.whole) {
    line_reader log(std::move(log_file), file_name);
    write_whole_log(context, log, filter);
  } else {
    line_reader counted(std::move(counted_file), file_name);
    line_reader log(std::move(log_file), file_name);
    write_log_page(context, counted, log, filter, view);
  }
  write_page_end(context.response, {});
  return outcome::page_written();
}

}  // namespace amw
