// caller_list.cpp: show_caller_list, the caller rules of ansamat.nam.
#include "ruletables/caller_pages.h"
#include "ruletables/nine_field_list.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// Keyed by the stored value of a rule's fourth field, the same five values that stored_reaction in
// caller_rule.cpp writes: a rule saved as "Refuse" holds "2" and is looked up here under "2".
constexpr reaction_cell caller_reactions[] = {
    {"*", " <td align=center><font size=2>Default</font></td>"},
    {"0", " <td align=center><font size=2><b>Normal</b></font></td>"},
    {"1", " <td align=center><font size=2><b>Busy</b></font></td>"},
    {"2", " <td align=center><font size=2><b>Refuse</b></font></td>"},
    {"3", " <td align=center><font size=2><b>Unavailable</b></font></td>"},
};

// The links are pointers to members, so this constant can name settings whose values are known
// only once a configuration is loaded. Both keys are the constants the dispatch rows match.
constexpr nine_field_style caller_style = {
    .links = {&web_config::cgi_exe_name_caller, &web_config::caller1_pic, &web_config::caller0_pic},
    .row_start = "<tr>",
    .inactive_number_end = "&nbsp;</font></td>",
    .active_name_end = "</td>",
    .inactive_name_end = "</font></td>",
    .reactions = caller_reactions,
    .edit_key = caller_keys::edit_rule,
    .delete_key = caller_keys::ask_delete,
};

}  // namespace

void show_caller_list(request_context& context) {
  write_page_start(context, "Display caller list.", "Ansamat-(Web)-Caller-List", "Caller Rules");
  context.response.line("<a href=\"" + context.config.cgi_exe_name_caller + "?" +
                        std::string(caller_keys::new_rule) + "=0\">New Caller</a>");
  write_paragraph(context.response);
  write_nine_field_list(context, caller_rules_table, caller_style);
}

}  // namespace amw
