// remote_page.h: the page of amw_remote, the editor of the remote-control actions.
#pragma once

#include "web/request_context.h"

namespace amw {

// The actions of ansamat.act as a table of DTMF numbers and actions, each with its switch
// link.
void show_remote_list(request_context& context);

}  // namespace amw
