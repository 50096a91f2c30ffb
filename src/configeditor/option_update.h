// option_update.h: changing one option of ansamat.cfg from the submitted form.
#pragma once

#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// Takes the raw query "name=value" that one form of the option page sends and replaces
// every option line of that name with the decoded query; all other lines are kept as they
// are. The file is replaced safely, with the previous one kept as am-cfg.old. Writes
// nothing on success, but reports the change (the options page follows); when nothing is to
// be done (a query whose name is no option line of the file, one without '_', a cross-site
// request, a value with a control character) the options page follows as it is; the warning
// tells a file that cannot be read or a previous file that cannot be kept. Only a query that
// names an option is logged as an update.
outcome update_option(request_context& context, const form_fields& query);

// The fields of amw_config's query that its update reads: the one field of a query that has
// one when its name decodes (the update learns from its copy whether the file holds it), else
// those whose name, as the form sent it, is the name of an option line of ansamat.cfg.
bool names_an_option(const request_context& context, const form_pair& field);

}  // namespace amw
