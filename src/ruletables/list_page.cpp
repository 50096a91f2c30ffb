// list_page.cpp: the page start and the switch link of the rule table editors.
#include "ruletables/list_page.h"

#include "ruletables/entry_toggle.h"
#include "text/html.h"
#include "text/text.h"
#include "web/page_frame.h"

namespace amw {

// Gives the rule table pages their opening, the switch cell and the shortening of sound paths. The
// switch_cell constructor forms the fixed text once; write then sets each entry's key between two
// of those pieces.
void write_page_start(request_context& context, std::string_view log_message,
                      std::string_view title, std::string_view heading) {
  context.log.write(log_message);
  write_page_top(context, title, heading);
  write_paragraph(context.response);
}

switch_cell::switch_cell(const web_config& settings, const entry_switch& links) {
  append_pieces(before_key_, {"<td><a href=\"", settings.*links.program, "?", toggle_key});
  append_pieces(after_key_[0], {"\"><img src=\"", settings.*links.off_picture,
                                "\" border=0 alt=\"Switch on\" title=\"Switch on\"></a></td>"});
  append_pieces(after_key_[1], {"\"><img src=\"", settings.*links.on_picture,
                                "\" border=0 alt=\"Switch off\" title=\"Switch off\"></a></td>"});
}

void switch_cell::write(line_builder& lines, std::string_view key, bool active) const {
  std::string& cell = lines.start();
  cell.append(before_key_);
  append_url_arg(cell, key);
  // The bool is the index: false takes the off picture with the title "Switch on", true the on
  // picture with "Switch off".
  cell.append(after_key_[active]);
  lines.write_whole();
}

std::string_view sound_file_part(std::string_view path) {
  // A path ending in a separator gives an empty view. The result points into the caller's text.
  const size_t separator = path.find_last_of("\\:/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace amw
