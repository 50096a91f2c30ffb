// list_page.h: what the pages of the three rule table editors share.
#pragma once

#include <string>
#include <string_view>

#include "web/request_context.h"

namespace amw {

// Logs the page, then writes the response header, the head with the title, the banner, the
// menu bar, the start of the main content with its heading (none for a page with a heading
// of its own) and a paragraph mark.
void write_page_start(request_context& context, std::string_view log_message,
                      std::string_view title, std::string_view heading);

// Where an entry's switch link points and the pictures it shows; fields of web_config.
struct entry_switch {
  std::string web_config::*program;
  std::string web_config::*on_picture;
  std::string web_config::*off_picture;
};

// The first cell of an entry's row: a picture link to program?skipstatus=<key>. The key is
// percent-encoded, so that '#', '+', '&' and the like come back as they are. The text around
// the key is the same for every entry of a page, so it is formed once, when the page begins.
class switch_cell {
 public:
  switch_cell(const web_config& settings, const entry_switch& links);

  // Writes the cell of an entry as one line.
  void write(line_builder& lines, std::string_view key, bool active) const;

 private:
  std::string before_key_;
  std::string after_key_[2];  // inactive, active
};

// The file part of a stored sound path: the text after its last '\', ':' or '/' (the whole
// path when it has none). The machine's paths have drive letters and backslashes; those the
// front end stores are the configured sound directory's, which on this system has slashes.
std::string_view sound_file_part(std::string_view path);

}  // namespace amw
