// main.cpp: amw_config, the editor of the answering machine's configuration, and its dispatcher.
#include "common/dispatch.h"
#include "common/session.h"
#include "common/startup.h"
#include "configeditor/option_update.h"
#include "configeditor/options_page.h"

namespace {

using amw::afterwards;
using amw::key_test;

// Every query that passes the checks and is not empty is taken as an option assignment;
// update_option decides whether it changes anything.
constexpr amw::dispatch_row config_editor_rows[] = {
    {key_test::first, "name=", amw::login, afterwards::then_page},
    {key_test::whole, "logout", amw::write_logout_page, afterwards::ends},
    {key_test::every, "", amw::check_session, afterwards::go_on},
    {key_test::every, "", amw::refuse_limited_client, afterwards::go_on},
    {key_test::whole, "", amw::show_options, afterwards::ends},
    {key_test::every, "", amw::update_requested_option, afterwards::then_page},
};

void config_editor_program() { amw::dispatch(config_editor_rows, amw::show_options); }

}  // namespace

int main() { return amw::run_program("amw_config", config_editor_program); }
