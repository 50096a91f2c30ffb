// caller_main.cpp: amw_caller, the editor of the caller rules, and its dispatcher.
#include "common/dispatch.h"
#include "common/session.h"
#include "common/startup.h"
#include "ruletables/caller_pages.h"
#include "ruletables/entry_toggle.h"

namespace {

using amw::afterwards;
using amw::key_test;

// A submitted caller form ("number=...") matches no row: nothing receives it.
constexpr amw::dispatch_row caller_rows[] = {
    {key_test::first, "name=", amw::login, afterwards::then_page},
    {key_test::whole, "logout", amw::write_logout_page, afterwards::ends},
    {key_test::every, "", amw::check_session, afterwards::go_on},
    {key_test::every, "", amw::refuse_limited_client, afterwards::go_on},
    {key_test::whole, "", amw::show_caller_list, afterwards::ends},
    {key_test::first, "editcaller=", amw::show_caller_form, afterwards::ends},
    {key_test::first, "skipstatus=", amw::toggle_requested_entry<amw::caller_rules_table>,
     afterwards::then_page},
};

void caller_program() { amw::dispatch(caller_rows, amw::show_caller_list); }

}  // namespace

int main() { return amw::run_program("amw_caller", caller_program); }
