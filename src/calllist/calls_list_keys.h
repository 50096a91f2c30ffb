// calls_list_keys.h: the keys of ansamatweb's queries, each the name of the query's first
// field: defined once for the dispatch rows and for every link and form that leads to them,
// which write the name, '=' and the value.
#pragma once

#include <string_view>

namespace amw::calls_keys {

// The actions on one call: the key, '=' and the call number.
inline constexpr std::string_view change_status = "change";
inline constexpr std::string_view mark_heard = "heard";  // posted by amw.js, never a link
inline constexpr std::string_view play_wave = "playwave";
inline constexpr std::string_view play_mp3 = "play_mp3";
inline constexpr std::string_view download = "download";  // saved: the form playback gives
inline constexpr std::string_view ask_delete = "askdelete";
inline constexpr std::string_view delete_call = "deletecall";
inline constexpr std::string_view move_call = "move_call";
inline constexpr std::string_view restore_call = "restore_call";

// The form for several calls at once, posted as "several=" + what to do ("heard", "new",
// "move", "restore", "delete" to ask, "delete_for_good" after Yes), then the page shown and a
// "call=NNNN" field for each call chosen. Its notice's query: "several_done=" + the summary.
inline constexpr std::string_view several = "several";
inline constexpr std::string_view chosen_call = "call";
inline constexpr std::string_view several_done = "several_done";

// The beginning of amw_caller's link that opens the rule of a number for editing, or the form
// of a new rule with the number filled in where the table holds none: the number follows it.
inline constexpr std::string_view caller_rule = "changecaller=";

// The page's own links and forms.
inline constexpr std::string_view trashcan = "trashcan";
inline constexpr std::string_view calls_log = "callslog";
inline constexpr std::string_view calls_log_filter = "listonly";  // the calls log form's text
inline constexpr std::string_view log_order = "order";  // the calls log's: "oldest" or newest
inline constexpr std::string_view sorting = "sorting";
// The fields of the sorting form after its key.
inline constexpr std::string_view sorting_fields[] = {"display", "hide", "target",
                                                      "order",   "rows", "search"};
inline constexpr std::string_view list_page = "listpage";  // stores the page, then shows it
inline constexpr std::string_view page_shown = "page";     // the page in the address: a view
// A call's own link, as a mail gives it: "call=0016&id=" and the call's link id; "&show=all"
// asks for the call with the filter cleared for that view. Its row takes the field named
// "call" with a value, never "callslog".
inline constexpr std::string_view call_link = "call";
inline constexpr std::string_view call_link_id = "id";
inline constexpr std::string_view call_link_view = "show";
inline constexpr std::string_view unfiltered_view = "all";
inline constexpr std::string_view ask_empty_trashcan = "ask_del_trash";
inline constexpr std::string_view empty_trashcan = "del_trash";

// The notices after a move and a restore, each a field whose value is the call's number.
inline constexpr std::string_view moved_notice = "moved";
inline constexpr std::string_view restored_notice = "restored";
inline constexpr std::string_view not_restored_notice = "not_restored";
inline constexpr std::string_view restored_in_part_notice = "restored_in_part";

}  // namespace amw::calls_keys
