// options_page.h: the page that lists the options of ansamat.cfg, one form per option.
#pragma once

#include "common/request_context.h"

namespace amw {

// Writes the option list page: the frame, then one table row per option line of
// ansamat.cfg with a text field holding its value and a "Set" button that sends the option
// back as "name=value". A file that cannot be opened (missing, a directory in its place) gets
// the warning line of the option update instead, and its log line.
void show_options(request_context& context);

}  // namespace amw
