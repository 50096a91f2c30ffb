// ports_page.cpp: show_ports_list, the own numbers of ansamat.prt.
#include "ruletables/ports_page.h"

#include "ruletables/nine_field_list.h"

namespace amw {

namespace {

// A port has no default reaction, and a normal one is not stressed.
constexpr reaction_cell port_reactions[] = {
    {"0", " <td align=center><font size=2>Normal</font></td>"},
    {"1", " <td align=center><font size=2><b>Busy</b></font></td>"},
    {"2", " <td align=center><font size=2><b>Refuse</b></font></td>"},
    {"3", " <td align=center><font size=2><b>Unavailable</b></font></td>"},
};

constexpr nine_field_style port_style = {
    .links = {&web_config::cgi_exe_name_ports, &web_config::port1_pic, &web_config::port0_pic},
    .row_start = "<tr align=center>",
    .inactive_number_end = "</font>&nbsp;</td>",
    .active_name_end = "&nbsp;</td>",
    .inactive_name_end = "</font>&nbsp;</td>",
    .reactions = port_reactions,
};

}  // namespace

void show_ports_list(request_context& context) {
  write_page_start(context, "Display ports list.", "Ansamat-(Web)-Ports", "Ports");
  write_nine_field_list(context, port_table, port_style);
}

}  // namespace amw
