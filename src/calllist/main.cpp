// main.cpp: ansamatweb, the calls list program, and its dispatcher.
#include <algorithm>
#include <iterator>

#include "calllist/call_actions.h"
#include "calllist/call_directory.h"
#include "calllist/call_link.h"
#include "calllist/calls_list.h"
#include "calllist/calls_list_keys.h"
#include "calllist/calls_log.h"
#include "calllist/playback.h"
#include "calllist/several_calls.h"
#include "web/dispatch.h"
#include "web/session_rows.h"
#include "web/startup.h"

namespace {

using amw::key_match;
using amw::method;
using amw::page_only;
using amw::show_calls_list_with_notice;
using amw::without_input;
using notice = amw::call_notice_kind;
namespace keys = amw::calls_keys;
using amw::keeping_page;

// Maps each request of the calls list program to its handler and hands the table to the shared
// dispatcher. A request goes from main through run_program to calls_list_program, which chooses
// the call directory and then dispatches over these rows. Changes made from a page of the list
// (status, delete, move, restore, several calls) are wrapped in keeping_page, and handlers that
// need no form fields in page_only or without_input. A row names its method where the request
// changes something by a posted form: mark_heard and several take post, delete_call and
// empty_trashcan get_or_post.
constexpr amw::dispatch_row calls_list_rows[] = {
    amw::login_row,
    amw::logout_row,
    amw::session_check_row,
    {key_match::whole_query, "", page_only<amw::show_calls_list>},
    {key_match::name_with_value, keys::moved_notice, show_calls_list_with_notice<notice::moved>},
    {key_match::name_with_value, keys::restored_notice,
     show_calls_list_with_notice<notice::restored>},
    {key_match::name_with_value, keys::not_restored_notice,
     show_calls_list_with_notice<notice::not_restored>},
    {key_match::name_with_value, keys::restored_in_part_notice,
     show_calls_list_with_notice<notice::restored_in_part>},
    {key_match::name_with_value, keys::several_done, amw::show_several_notice},
    {key_match::name_begins, keys::calls_log, amw::show_calls_log},
    {key_match::name_with_value, keys::call_link, amw::show_linked_call},
    {key_match::name_begins, keys::trashcan, without_input<amw::switch_trashcan_mode>},
    {key_match::name_begins, keys::sorting, amw::set_sort_rules},
    {key_match::name_begins, keys::list_page, amw::set_list_page},
    {key_match::name_with_value, keys::page_shown, amw::show_calls_list_page},
    {key_match::name_begins, keys::mark_heard, amw::mark_heard, method::post},
    {key_match::name_begins, keys::change_status, keeping_page<amw::change_status>},
    {key_match::name_begins, keys::play_wave, amw::play_wave},
    {key_match::name_begins, keys::play_mp3, amw::play_mp3},
    {key_match::name_begins, keys::download, amw::download_call},
    {key_match::name_begins, keys::ask_delete, amw::ask_delete},
    {key_match::name_begins, keys::delete_call, keeping_page<amw::delete_call>,
     method::get_or_post},
    {key_match::name_begins, keys::move_call, keeping_page<amw::move_call>},
    {key_match::name_begins, keys::restore_call, keeping_page<amw::restore_call>},
    {key_match::name_with_value, keys::several, keeping_page<amw::act_on_several_calls>,
     method::post},
    {key_match::name_begins, keys::ask_empty_trashcan, without_input<amw::ask_empty_trashcan>},
    {key_match::name_begins, keys::empty_trashcan, without_input<amw::empty_trashcan>,
     method::get_or_post},
};
// Checked while compiling, so a new row whose key clashes with another's stops the build instead
// of leaving one request to two rows.
static_assert(amw::rows_take_distinct_requests(calls_list_rows));

// The fields handlers read beside the keys of their rows: the calls log's filter text, the page
// of the list a change was made on, a call link's id and view, and the sorting form's fields.
bool read_by_a_handler(const amw::request_context&, const amw::form_pair& field) {
  // Names are compared whole, unlike the name_begins rows. page_shown is here although it has a
  // row too: alone it opens a page of the list, beside a change it tells which page the change was
  // made on. A handler that starts to read another field needs its name added here.
  return field.name == keys::calls_log_filter || field.name == keys::page_shown ||
         field.name == keys::call_link_id || field.name == keys::call_link_view ||
         std::ranges::find(keys::sorting_fields, field.name) != std::end(keys::sorting_fields);
}

void calls_list_program(amw::request_context& context) {
  // Comes before the dispatch because handlers work in the chosen directory: play_call, for one,
  // builds its file names from context.calls.directory.
  amw::choose_call_directory(context);
  amw::dispatch(context, calls_list_rows, amw::show_calls_list, context.config.cgi_exe_name_amweb,
                read_by_a_handler);
}

}  // namespace

// What run_program returns becomes the exit status of the process.
int main() { return amw::run_program("ansamatweb", calls_list_program); }
