// caller_main.cpp: amw_caller, the editor of the caller rules, and its dispatcher.
#include "ruletables/caller_pages.h"
#include "ruletables/entry_toggle.h"
#include "web/dispatch.h"
#include "web/session_rows.h"
#include "web/startup.h"

namespace {

using amw::key_match;
using amw::page_only;
namespace keys = amw::caller_keys;

// The caller form and the delete question are posted; their bodies are the input. A query
// that matches no row ("number=..." from a form of old) gets the caller list.
constexpr amw::dispatch_row caller_rows[] = {
    amw::login_row,
    amw::logout_row,
    amw::session_check_row,
    amw::limited_client_row,
    {key_match::whole_query, "", page_only<amw::show_caller_list>},
    {key_match::name_with_value, keys::new_rule, page_only<amw::show_caller_form>},
    {key_match::name_with_value, keys::edit_rule, amw::show_caller_rule_form},
    {key_match::name_with_value, keys::ask_delete, amw::show_delete_question},
    {key_match::name_with_value, keys::save_rule, amw::save_caller_rule, amw::method::post},
    {key_match::name_with_value, keys::delete_rule, amw::delete_caller_rule, amw::method::post},
    {key_match::name_with_value, amw::toggle_name,
     amw::toggle_requested_entry<amw::caller_rules_table>},
};
static_assert(amw::rows_take_distinct_requests(caller_rows));

void caller_program(amw::request_context& context) {
  amw::dispatch(context, caller_rows, amw::show_caller_list, context.config.cgi_exe_name_caller,
                amw::reads_no_other_field);
}

}  // namespace

int main() { return amw::run_program("amw_caller", caller_program); }
