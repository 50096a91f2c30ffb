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

switch_cell::switch_cell(const entry_switch& links) {
  const web_config& settings = config();
  append_pieces(before_key_, {"<td><a href=\"", settings.*links.program, "?skipstatus="});
  append_pieces(after_key_[0], {"\"><img src=\"", settings.*links.off_picture,
                                "\" border=0 alt=\"Aktivate Entry\"></a></td>"});
  append_pieces(after_key_[1], {"\"><img src=\"", settings.*links.on_picture,
                                "\" border=0 alt=\"Deaktivate Entry\"></a></td>"});
}

void switch_cell::write(std::string_view key, bool active) const {
  std::string& cell = line_text();
  cell.append(before_key_);
  append_url_arg(cell, key);
  cell.append(after_key_[active]);
  response().line(cell);
}

std::string lower_case_letters(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace amw
