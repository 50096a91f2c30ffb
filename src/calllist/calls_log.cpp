// calls_log.cpp: the answering machine's calls log as a one-column table with a text filter,
// in pages of 200 lines, newest first unless the owner asks for the oldest.
#include "calllist/calls_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "calllist/calls_list_keys.h"
#include "calllist/folded_search.h"
#include "calllist/log_lines.h"
#include "calllist/pager.h"
#include "calllist/sort_rules.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "text/html.h"
#include "text/text.h"
#include "web/form_fields.h"
#include "web/form_refusal.h"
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

// The search of the filter text; a refused text lets no line through.
std::optional<folded_search> log_search(const calls_log_filter& filter) {
  if (filter.fault != form_fault::none) return std::nullopt;
  return folded_search(filter.text);
}

// The table's rows, alternating unshaded and shaded from its first.
class log_rows {
 public:
  explicit log_rows(request_context& context)
      : context_(context),
        escaper_(*context.config.machine_code_page),
        shaded_cell_("<tr><td bgcolor=" + context.config.html_table_color + ">&#160;") {}

  void write(std::string_view line) {
    start();
    write_html_text(context_.response, line, *context_.config.machine_code_page);
    end();
  }
  // The row of the line that begins at line, among the bytes to end, split from them as it is
  // written; returns where its text stopped (html_line_escaper::escape). The row is made in
  // the response's buffer in one piece.
  const char* write_line(const char* line, const char* end) {
    const std::string_view cell = shaded_ ? std::string_view(shaded_cell_) : plain_cell;
    char* to = context_.response.room(cell.size() + html_line_escaper::max_made + row_end.size());
    std::memcpy(to, cell.data(), cell.size());
    size_t made = 0;
    const char* stop = escaper_.escape(to + cell.size(), line, end, made);
    std::memcpy(to + cell.size() + made, row_end.data(), row_end.size());
    context_.response.made(cell.size() + made + row_end.size());
    shaded_ = !shaded_;
    return stop;
  }

 private:
  static constexpr std::string_view plain_cell = "<tr><td>&#160;";
  static constexpr std::string_view row_end = "&#160;</td></tr>\r\n";

  // Written whole, straight into the response: the row is never formed on its own.
  void start() { context_.response.raw(shaded_ ? std::string_view(shaded_cell_) : plain_cell); }
  void end() {
    context_.response.raw(row_end);
    shaded_ = !shaded_;
  }

  request_context& context_;
  const html_line_escaper escaper_;
  const std::string shaded_cell_;
  bool shaded_ = false;
};

void write_table_start(line_writer& out) {
  out.line("<table class=\"log\" align=center border=1 cellspacing=0 cellpadding=0>");
}

// The whole log, streamed in the file's order as it is read, under a link to its pages.
void write_whole_log(request_context& context, log_lines& log, const calls_log_filter& filter) {
  line_writer& out = context.response;
  out.line("<p class=\"pages\" align=center>All lines, oldest first &nbsp; <a href=\"" +
           log_address(context, filter, {}, true) + "&amp;" + std::string(calls_keys::page_shown) +
           "=1\">Pages of 200 lines</a></p>");
  write_table_start(out);
  log_rows rows(context);
  const std::optional<folded_search> search = log_search(filter);
  if (search && search->empty())
    log.write_forward(
        [&rows](const char* line, const char* end) { return rows.write_line(line, end); });
  else if (search)
    log.take_forward(*search, [&rows](std::string_view line) {
      rows.write(line);
      return true;
    });
  out.line("</table>");
}

// One page of the log: the matching lines are counted first, then the page's are taken from
// the end the page is shown from, newest first from the end of the file, so that the first
// page of a long log reads only its last blocks again.
void write_log_page(request_context& context, log_lines& log, const calls_log_filter& filter,
                    const calls_log_view& view) {
  const std::optional<folded_search> search = log_search(filter);
  page_span span{view.page, log_page_rows, search ? log.count(*search) : 0};
  span.page = std::min(span.page, span.pages());
  // The page's lines as positions among the matches, counted from the end they are read from.
  const size_t skipped = span.first_row() == 0 ? 0 : span.first_row() - 1;
  const size_t shown = span.last_row() - skipped;
  line_builder lines(context.response);
  const std::string address = log_address(context, filter, view, true) + "&amp;" +
                              std::string(calls_keys::page_shown) + "=";
  const std::string tail = " | <a href=\"" + address + std::string(whole_log) + "\">All</a>";
  const pager_words words{"Lines", "No lines"};
  write_pager(lines, span, words, address, tail);
  write_table_start(context.response);
  log_rows rows(context);
  if (shown != 0) {
    size_t position = 0;
    auto take = [&](std::string_view line) {
      if (position++ >= skipped) rows.write(line);
      return position < skipped + shown;
    };
    if (view.newest_first)
      log.take_backward(*search, take);
    else
      log.take_forward(*search, take);
  }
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
  // Nothing when it cannot be opened, and also for a directory or FIFO of that name.
  unique_fd log_file;
  if (!file_name.empty()) {
    log_file = open_regular_file(name_on_disk(file_name), O_RDONLY);
    if (!log_file) {
      context.response.line("Cant open " + configured + " !");
      write_page_end(context.response, {});
      return outcome::page_written();
    }
  }
  write_filter_form(context, file_name, filter, view, refusal ? &*refusal : nullptr);
  if (!log_file) {
    write_table_start(context.response);
    context.response.line("</table>");
  } else {
    log_lines log(std::move(log_file), file_name);
    if (view.whole)
      write_whole_log(context, log, filter);
    else
      write_log_page(context, log, filter, view);
  }
  write_page_end(context.response, {});
  return outcome::page_written();
}

}  // namespace amw
