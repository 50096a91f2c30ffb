// ports_page.h: the page of amw_ports, the editor of the port table.
#pragma once

#include "web/request_context.h"

namespace amw {

// The ports of ansamat.prt as a table, each with its switch link.
void show_ports_list(request_context& context);

}  // namespace amw
