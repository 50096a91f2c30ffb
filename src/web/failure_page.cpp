// failure_page.cpp: the warning line of a failed change.
#include "web/failure_page.h"

#include <cstring>

#include "platform/paths.h"
#include "text/html.h"
#include "text/text.h"
#include "web/page_frame.h"

namespace amw {

void write_answer_line(line_writer& out, response_head& head, std::string_view line) {
  write_html_header(out, head);
  out.whole_line(line);
}

void write_line_page(request_context& context, std::string_view heading, std::string_view line) {
  write_page_top(context, std::string("AnsaMatWeb - ").append(heading), heading);
  context.response.whole_line(line);
  write_page_end(context.response);
}

void write_warning(request_context& context, std::string_view problem) {
  context.log.write(std::string("Error - ").append(problem).append(" !"));
  // A file name comes from a configured directory or a request: escaped like any value.
  write_line_page(context, "Warning",
                  std::string("<font color=red size=6>Warning !!! - ")
                      .append(html_text(problem, *context.config.machine_code_page))
                      .append(" !!!</font>"));
}

}  // namespace amw
