// ports_main.cpp: amw_ports, the editor of the port table, and its dispatcher.
#include "common/dispatch.h"
#include "common/session.h"
#include "common/startup.h"
#include "ruletables/entry_toggle.h"
#include "ruletables/ports_page.h"

namespace {

using amw::afterwards;
using amw::key_test;

// Ties the port list and the port table's toggle to the program's requests: main hands
// ports_program to run_program, and it dispatches over these rows. Login and logout stand before
// the session and limited-client checks, the list and the toggle after them; keep that order when
// adding rows.
constexpr amw::dispatch_row ports_rows[] = {
    {key_test::first, "name=", amw::login, afterwards::then_page},
    {key_test::whole, "logout", amw::write_logout_page, afterwards::ends},
    {key_test::every, "", amw::check_session, afterwards::go_on},
    {key_test::every, "", amw::refuse_limited_client, afterwards::go_on},
    {key_test::whole, "", amw::show_ports_list, afterwards::ends},
    {key_test::first, "skipstatus=", amw::toggle_requested_entry<amw::port_table>,
     afterwards::then_page},
};

void ports_program() { amw::dispatch(ports_rows, amw::show_ports_list); }

}  // namespace

int main() { return amw::run_program("amw_ports", ports_program); }
