// list_page.cpp: the page start and the switch link of the rule table editors.
#include "ruletables/list_page.h"

#include "common/activity_log.h"
#include "common/html.h"
#include "common/page_frame.h"
#include "common/request.h"
#include "common/text.h"

namespace amw {

void write_page_start(std::string_view log_message, std::string_view title) {
  log_activity(log_message);
  write_html_header();
  write_head(title);
  write_banner();
  write_menu_bar();
  write_paragraph();
}

void append_switch_cell(std::string& to, const entry_switch& links, std::string_view key,
                        bool active) {
  const web_config& settings = config();
  append_pieces(to, {"<td><a href=\"", settings.*links.program, "?skipstatus="});
  append_url_arg(to, key);
  append_pieces(to, {"\"><img src=\"", active ? settings.*links.on_picture : settings.*links.off_picture,
                     active ? "\" border=0 alt=\"Deaktivate Entry\"></a></td>"
                            : "\" border=0 alt=\"Aktivate Entry\"></a></td>"});
}

std::string lower_case_letters(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace amw
