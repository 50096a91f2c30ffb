// main.cpp: ansamatweb, the calls list program, and its dispatcher.
#include "calllist/call_actions.h"
#include "calllist/call_directory.h"
#include "calllist/calls_list.h"
#include "calllist/calls_log.h"
#include "calllist/playback.h"
#include "common/dispatch.h"
#include "common/session.h"
#include "common/startup.h"

namespace {

using amw::afterwards;
using amw::key_test;

constexpr amw::dispatch_row calls_list_rows[] = {
    {key_test::first, "name=", amw::login, afterwards::then_page},
    {key_test::whole, "logout", amw::write_logout_page, afterwards::ends},
    {key_test::every, "", amw::check_session, afterwards::go_on},
    {key_test::whole, "", amw::show_calls_list, afterwards::ends},
    {key_test::first, "callslog", amw::show_calls_log, afterwards::ends},
    {key_test::first, "trashcan", amw::switch_trashcan_mode, afterwards::then_page},
    {key_test::first, "sorting", amw::set_sort_rules, afterwards::then_page},
    {key_test::first, "change", amw::change_status, afterwards::then_page},
    {key_test::first, "playwave", amw::play_wave, afterwards::ends},
    {key_test::first, "play_mp3", amw::play_mp3, afterwards::ends},
    {key_test::first, "askdelete", amw::ask_delete, afterwards::ends},
    {key_test::first, "deletecall", amw::delete_call, afterwards::then_page},
    {key_test::first, "move_call", amw::move_call, afterwards::then_page},
    {key_test::first, "del_trash", amw::empty_trashcan, afterwards::then_page},
};

void calls_list_program() {
  amw::choose_call_directory();
  amw::dispatch(calls_list_rows, amw::show_calls_list);
}

}  // namespace

int main() { return amw::run_program("ansamatweb", calls_list_program); }
