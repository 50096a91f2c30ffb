// list_controls.h: the calls list's own choices in the filter form, its page links and its
// summary line.
#pragma once

#include <string>

#include "calllist/call_window.h"
#include "calllist/sort_rules.h"
#include "text/code_page.h"
#include "text/text.h"
#include "web/form_value.h"
#include "web/request_context.h"

namespace amw {

// The form's cells for the order, the rows per page and the search text, each showing the
// stored choice. They follow the target select, as the form's query must have them.
// The search text (UTF-8) is shown as character references, as the page shows callers' bytes;
// a refused search is told above its field, which holds what was typed.
void write_list_choice_fields(line_builder& lines, const sort_rules& rules,
                              const refused_field* search_refusal = nullptr);

// Above and below a list of pages: the range and the page links (pager.h), each to "?page=N";
// "No calls" when nothing matches; nothing at all when one page holds every row.
void write_page_links(const request_context& context, line_builder& lines,
                      const call_window& window);

// The table's caption: how many messages are new ("3 new messages"): the unheard recordings,
// without those judged to hold no message. It is written after the rows, when they are
// counted, and shown above them.
void write_summary_caption(line_builder& lines, const call_window& window);

}  // namespace amw
