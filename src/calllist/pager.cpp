// pager.cpp: the page links of a list in pages.
#include "calllist/pager.h"

namespace amw {

// Writes a list's range and page links as one paragraph, from a page_span that gives the numbers.
// write_pager decides whether there is anything to write, then has write_step make the four steps
// and write_numbers the window between them. The page must lie in 1 to pages(), as nothing here
// clamps it.
std::string count_text(size_t count) {
  std::string digits = std::to_string(count);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: "5000" gets it at i = 1, with
    // three to come. The test of i keeps "500" from becoming ",500".
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

namespace {

// Pages on either side of the current one that get their own number.
constexpr size_t window_reach = 2;

void append_link(std::string& text, std::string_view page_address, size_t page,
                 std::string_view label) {
  append_pieces(text, {"<a href=\"", page_address, std::to_string(page), "\">", label, "</a>"});
}

// An unlinked step ignores page, so write_pager may pass page - 1 = 0 on the first page.
void write_step(line_builder& lines, std::string_view page_address, std::string_view label,
                size_t page, bool linked, std::string_view end) {
  std::string& text = lines.start();
  if (linked)
    append_link(text, page_address, page, label);
  else
    append_pieces(text, {"<span class=\"off\">", label, "</span>"});
  text.append(end);
  lines.write_whole();
}

void write_numbers(line_builder& lines, std::string_view page_address, size_t page, size_t pages) {
  std::string& text = lines.start();
  // Compared before subtracting, since size_t would wrap below zero: page 3 starts at 1, page 4 at
  // 2.
  const size_t from = page > window_reach + 1 ? page - window_reach : 1;
  const size_t to = page + window_reach < pages ? page + window_reach : pages;
  size_t last_shown = 0;
  auto show = [&](size_t number) {
    // Pages count from 1, so 0 means none shown yet. A gap gets an ellipsis: page 6 of 100 gives 1
    // … 4 5 6 7 8 … 100, while page 4 starts 1 2 without one.
    if (last_shown != 0) text.append(number > last_shown + 1 ? " &hellip; " : " ");
    const std::string digits = std::to_string(number);
    if (number == page)
      append_pieces(text, {"<b aria-current=\"page\">", digits, "</b>"});
    else
      append_link(text, page_address, number, digits);
    last_shown = number;
  };
  if (from > 1) show(1);
  for (size_t number = from; number <= to; ++number) show(number);
  if (to < pages) show(pages);
  text.append(" |");
  lines.write_whole();
}

}  // namespace

void write_pager(line_builder& lines, const page_span& span, const pager_words& words,
                 std::string_view page_address, std::string_view tail) {
  line_writer& out = lines.out();
  const size_t page = span.page;
  const size_t pages = span.pages();
  // An empty list also has pages() of 1, so the total is tested to let it through to its own
  // message.
  if (span.total != 0 && pages == 1) return;
  out.line("<p class=\"pages\" align=center>");
  if (span.total == 0) {
    lines.write({words.nothing});
    out.line("</p>");
    return;
  }
  lines.write({words.rows, " ", count_text(span.first_row()), "&ndash;",
               count_text(span.last_row()), " of ", count_text(span.total), " &nbsp;"});
  write_step(lines, page_address, "First", 1, page > 1, " |");
  write_step(lines, page_address, "Previous", page - 1, page > 1, " |");
  write_numbers(lines, page_address, page, pages);
  write_step(lines, page_address, "Next", page + 1, page < pages, " |");
  write_step(lines, page_address, "Last", pages, page < pages, tail);
  out.line("</p>");
}

}  // namespace amw
