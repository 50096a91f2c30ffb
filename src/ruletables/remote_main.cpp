// remote_main.cpp: amw_remote, the editor of the remote-control actions, and its dispatcher.
#include "ruletables/entry_toggle.h"
#include "ruletables/remote_page.h"
#include "web/dispatch.h"
#include "web/session_rows.h"
#include "web/startup.h"

namespace {

using amw::key_match;
using amw::page_only;

// Ties the remote action list and its toggle to the program's requests: main hands remote_program
// to run_program, and it dispatches over these rows. The shared login, logout and check rows stand
// before the two that show or switch actions.
constexpr amw::dispatch_row remote_rows[] = {
    amw::login_row,
    amw::logout_row,
    amw::session_check_row,
    amw::limited_client_row,
    {key_match::whole_query, "", page_only<amw::show_remote_list>},
    {key_match::name_with_value, amw::toggle_name,
     amw::toggle_requested_entry<amw::remote_actions_table>},
};
// Evaluated at compile time, so a row set that fails it stops the build.
static_assert(amw::rows_take_distinct_requests(remote_rows));

void remote_program(amw::request_context& context) {
  amw::dispatch(context, remote_rows, amw::show_remote_list, context.config.cgi_exe_name_remote,
                amw::reads_no_other_field);
}

}  // namespace

int main() { return amw::run_program("amw_remote", remote_program); }
