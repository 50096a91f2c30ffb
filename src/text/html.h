// html.h: the one place where values are made safe for a page.
//
// Page code never escapes by hand. A value that comes from a file of the answering machine,
// from the query string or from the calls log goes through html_text (element text) or
// html_attr (attribute values; the same escaping, named for the reader); values of the front
// end's own configuration (URLs, pictures, colours, the body line) are written raw, as
// configured. Text from the answering machine where the pages have always shown its German
// letters as entities goes through machine_text instead.
//
// Such values are in the machine's code page (code_page.h): every byte of 0x80 and above is
// written as a character reference, so every page is plain ASCII.
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/text.h"

namespace amw {

// & < > " ' replaced by their entities, and each byte of 0x80 and above by the numeric
// reference of its character in the code page ("B\x81ro" in 437 is "B&#252;ro").
std::string html_text(std::string_view value, const code_page& page);
// html_text appended to a text, for pages that build a line in one reused string.
void append_html_text(std::string& to, std::string_view value, const code_page& page);
// html_text written straight to the writer, for pages of a million rows.
void write_html_text(line_writer& out, std::string_view value, const code_page& page);

struct code_page_entities;

// html_text for the lines of a long page: the code page's entities looked up once, and a
// line's end found in the pass that escapes it.
class html_line_escaper {
 public:
  explicit html_line_escaper(const code_page& page);

  // The most bytes escape makes of a line: each of 255 characters a reference, and the room
  // its copies by blocks of sixteen may write into.
  static constexpr size_t max_made = max_text_length * 8 + 16;

  // html_text of the bytes from at up to the first CR or LF, at most 255 of them and none at
  // or after end, made at to, which has room for max_made; made says how many. Returns where
  // it stopped: at the CR or LF, at end, or 255 characters in.
  const char* escape(char* to, const char* at, const char* end, size_t& made) const;

 private:
  const code_page_entities& entities_;
};
inline std::string html_attr(std::string_view value, const code_page& page) {
  return html_text(value, page);
}

// A text made safe for a one-line page: one line of printable bytes (a directory may come
// from the environment), HTML-escaped.
std::string answer_line_text(std::string_view text);

// Text in UTF-8 rather than the code page (what a program of ours made of a recording, a
// search as typed), however long: & < > " ' as their entities, every character beyond ASCII
// as its numeric reference, a byte that begins no well-formed sequence as that of U+FFFD, a
// tab as a space, each line end as line_break and every other control character left out.
void append_utf8_html(std::string& to, std::string_view text, std::string_view line_break);

// A value percent-encoded for a query string (every byte but letters, digits and -._~).
std::string url_arg(std::string_view value);
void append_url_arg(std::string& to, std::string_view value);

// Escaping never cuts markup: html_text, url_arg and machine_text cut the value to 255
// characters first and never cut what they make of it, so a page writes their lines whole.

// A value from the answering machine's files: escaped as by html_text, with the seven
// letters as their named entities instead.
std::string machine_text(std::string_view value, const code_page& page);
// machine_text appended to a text.
void append_machine_text(std::string& to, std::string_view value, const code_page& page);

}  // namespace amw
