// main.cpp: amw_config, the editor of the answering machine's configuration, and its dispatcher.
#include "configeditor/option_update.h"
#include "configeditor/options_page.h"
#include "web/dispatch.h"
#include "web/session_rows.h"
#include "web/startup.h"

namespace {

using amw::key_match;
using amw::page_only;

// Every query (or posted form) that passes the checks and is not empty is taken as an option
// assignment, but for the page after one ("saved=N"); update_option decides whether it changes
// anything. The fields of a query are the option names of ansamat.cfg: any other is removed.
constexpr amw::dispatch_row config_editor_rows[] = {
    amw::login_row,
    amw::logout_row,
    amw::session_check_row,
    amw::limited_client_row,
    {key_match::whole_query, "", page_only<amw::show_options>},
    {key_match::name_with_value, amw::saved_field, amw::show_saved_option},
    {key_match::any_other, "", amw::update_option, amw::method::get_or_post},
};
static_assert(amw::rows_take_distinct_requests(config_editor_rows));

void config_editor_program(amw::request_context& context) {
  amw::dispatch(context, config_editor_rows, amw::show_options, context.config.cgi_exe_name_config,
                amw::names_an_option);
}

}  // namespace

int main() { return amw::run_program("amw_config", config_editor_program); }
