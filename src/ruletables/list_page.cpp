// list_page.cpp: the page start and the switch link of the rule table editors.
#include "ruletables/list_page.h"

#include "common/activity_log.h"
#include "common/html.h"
#include "common/page_frame.h"
#include "common/request.h"

namespace amw {

void write_page_start(std::string_view log_message, std::string_view title) {
  log_activity(log_message);
  write_html_header();
  write_head(title);
  write_banner();
  write_menu_bar();
  write_paragraph();
}

std::string switch_cell(const entry_switch& links, std::string_view key, bool active) {
  const web_config& settings = config();
  return std::string("<td><a href=\"")
      .append(settings.*links.program)
      .append("?skipstatus=")
      .append(url_arg(key))
      .append("\"><img src=\"")
      .append(active ? settings.*links.on_picture : settings.*links.off_picture)
      .append(active ? "\" border=0 alt=\"Deaktivate Entry\"></a></td>"
                     : "\" border=0 alt=\"Aktivate Entry\"></a></td>");
}

std::string lower_case_letters(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace amw
