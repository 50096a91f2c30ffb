// main.cpp: ansamatweb, the calls list program, and its dispatcher.
#include "calllist/call_actions.h"
#include "calllist/call_directory.h"
#include "calllist/calls_list.h"
#include "calllist/calls_log.h"
#include "calllist/playback.h"
#include "common/dispatch.h"
#include "common/session_rows.h"
#include "common/startup.h"

namespace {

using amw::key_match;
using amw::page_only;
using amw::show_calls_list_with_notice;
using amw::then;
using notice = amw::call_notice_kind;

// The notice keys stand before the actions: "restored=" begins as "restore" does.
constexpr amw::dispatch_row calls_list_rows[] = {
    amw::login_row,
    amw::logout_row,
    amw::session_check_row,
    {key_match::whole_query, "", page_only<amw::show_calls_list>, then::end},
    {key_match::query_begins, "moved=", show_calls_list_with_notice<notice::moved>, then::end},
    {key_match::query_begins, "restored=", show_calls_list_with_notice<notice::restored>,
     then::end},
    {key_match::query_begins, "not_restored=", show_calls_list_with_notice<notice::not_restored>,
     then::end},
    {key_match::query_begins,
     "restored_in_part=", show_calls_list_with_notice<notice::restored_in_part>, then::end},
    {key_match::query_begins, "callslog", amw::show_calls_log, then::end},
    {key_match::query_begins, "trashcan", page_only<amw::switch_trashcan_mode>, then::redirect},
    {key_match::query_begins, "sorting", amw::set_sort_rules, then::redirect},
    {key_match::query_begins, "listpage", amw::set_list_page, then::redirect},
    {key_match::query_begins, "change", amw::change_status, then::redirect},
    {key_match::query_begins, "playwave", amw::play_wave, then::end},
    {key_match::query_begins, "play_mp3", amw::play_mp3, then::end},
    {key_match::query_begins, "askdelete", amw::ask_delete, then::end},
    {key_match::query_begins, "deletecall", amw::delete_call, then::redirect},
    {key_match::query_begins, "move_call", amw::move_call, then::redirect},
    {key_match::query_begins, "restore_call", amw::restore_call, then::redirect},
    {key_match::query_begins, "ask_del_trash", page_only<amw::ask_empty_trashcan>, then::main_page},
    {key_match::query_begins, "del_trash", page_only<amw::empty_trashcan>, then::redirect},
};

void calls_list_program(amw::request_context& context) {
  amw::choose_call_directory(context);
  amw::dispatch(context, calls_list_rows, amw::show_calls_list, context.config.cgi_exe_name_amweb);
}

}  // namespace

int main() { return amw::run_program("ansamatweb", calls_list_program); }
