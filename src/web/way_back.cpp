// way_back.cpp: the page programs' page views that a login returns to, and their way through
// the login form.
#include "web/way_back.h"

#include <algorithm>
#include <optional>
#include <span>

#include "text/html.h"
#include "web/form_value.h"

namespace amw {

namespace {

// A page that the login may return to: the name of its query's first field (the key), and
// the names of the fields that may follow it.
struct page_view {
  std::string_view key;
  std::span<const std::string_view> fields;
};

// What a page program's requests are, as far as the way back is concerned. Keys of a page
// view are whole field names; the others are tested as the program's rows test them, by the
// query's beginning. A query that is neither goes back to the program's main page.
struct program_pages {
  std::string_view program;
  std::string web_config::*address;
  std::span<const page_view> views;
  std::span<const std::string_view> passed_over;  // tested before the changes: no change
  std::span<const std::string_view> changes;
};

constexpr std::string_view list_filter_fields[] = {"display", "target", "order", "rows", "search"};
constexpr std::string_view log_fields[] = {"listonly", "order", "page"};
constexpr std::string_view call_link_fields[] = {"id", "show"};

constexpr page_view calls_list_views[] = {
    {"page", {}},
    {"listpage", {}},
    {"sorting", list_filter_fields},
    {"callslog", log_fields},
    {"call", call_link_fields},
};
constexpr std::string_view calls_list_changes[] = {
    "change", "heard", "deletecall", "move_call", "restore_call", "trashcan", "del_trash"};

constexpr page_view caller_views[] = {{"changecaller", {}}, {"editcaller", {}}};
constexpr std::string_view caller_changes[] = {"savecaller", "removecaller", "skipstatus"};

constexpr std::string_view toggle_changes[] = {"skipstatus"};

// Every query of amw_config but the page after a saved option is an option update.
constexpr std::string_view options_passed_over[] = {"saved="};
constexpr std::string_view every_query[] = {""};

constexpr program_pages page_programs[] = {
    {"ansamatweb", &web_config::cgi_exe_name_amweb, calls_list_views, {}, calls_list_changes},
    {"amw_caller", &web_config::cgi_exe_name_caller, caller_views, {}, caller_changes},
    {"amw_ports", &web_config::cgi_exe_name_ports, {}, {}, toggle_changes},
    {"amw_remote", &web_config::cgi_exe_name_remote, {}, {}, toggle_changes},
    {"amw_config", &web_config::cgi_exe_name_config, {}, options_passed_over, every_query},
};

// The login form's field that names the program, and the prefix of the fields it carries.
constexpr std::string_view program_field = "back";
constexpr std::string_view carried_prefix = "back_";

const program_pages* pages_of(std::string_view program) {
  auto found = std::ranges::find(page_programs, program, &program_pages::program);
  return found == std::end(page_programs) ? nullptr : found;
}

bool begins_with_any(std::string_view query, std::span<const std::string_view> keys) {
  return std::ranges::any_of(keys, [&](std::string_view key) { return query.starts_with(key); });
}

// The fields of the page view the input asks for, in their order: the key's, then those the
// view takes; nullopt when it asks for none. Fields the view does not take are left out,
// and counted.
struct view_fields {
  std::vector<form_pair> kept;
  size_t left_out = 0;
};

std::optional<view_fields> page_view_fields(const program_pages& pages, const form_fields& input) {
  if (input.pairs().empty()) return std::nullopt;
  const std::string& key = input.pairs().front().name;
  auto view = std::ranges::find(pages.views, key, &page_view::key);
  if (view == pages.views.end()) return std::nullopt;
  view_fields result;
  for (const form_pair& pair : input.pairs()) {
    bool taken = &pair == &input.pairs().front() ||
                 std::ranges::find(view->fields, pair.name) != view->fields.end();
    if (taken)
      result.kept.push_back(pair);
    else
      ++result.left_out;
  }
  return result;
}

}  // namespace

way_back way_back_for(std::string_view program, const form_fields& input, bool posted) {
  const program_pages* pages = pages_of(program);
  if (!pages) return {};
  way_back back{pages->program, {}, posted};
  if (posted || input.empty()) return back;
  if (std::optional<view_fields> view = page_view_fields(*pages, input)) {
    back.fields = std::move(view->kept);
    return back;
  }
  if (!begins_with_any(input.raw(), pages->passed_over))
    back.change_dropped = begins_with_any(input.raw(), pages->changes);
  return back;
}

way_back way_back_sent(const form_fields& login_form) {
  const program_pages* pages = pages_of(login_form.value(program_field));
  if (!pages) return {};
  // The carried fields as the page's own query, in their order.
  std::string query;
  for (const form_pair& pair : login_form.pairs()) {
    if (!pair.encoded_name.starts_with(carried_prefix)) continue;
    if (!query.empty()) query.push_back('&');
    query.append(pair.encoded_name.substr(carried_prefix.size()))
        .append("=")
        .append(pair.encoded_value);
  }
  way_back back{pages->program, {}, false};
  if (query.empty()) return back;
  // Only a whole page view goes back: anything else the form did not bring from a page.
  std::optional<view_fields> view = page_view_fields(*pages, form_fields(query));
  if (!view || view->left_out != 0) return {};
  back.fields = std::move(view->kept);
  return back;
}

void write_way_back_fields(line_writer& out, const way_back& back) {
  if (back.program.empty() || (back.program == page_programs[0].program && back.fields.empty()))
    return;
  out.whole_line(std::string(" <input type=hidden name=\"").append(program_field) + "\" value=\"" +
                 std::string(back.program) + "\">");
  // The names are the views' own; the values are escaped, as typed.
  for (const form_pair& pair : back.fields)
    out.whole_line(std::string(" <input type=hidden name=\"").append(carried_prefix) + pair.name +
                   "\" value=\"" + typed_text_attr(pair.encoded_value) + "\">");
}

page_after_change page_after_login(const web_config& settings, const way_back& back) {
  const program_pages* pages = pages_of(back.program);
  if (!pages || (settings.*pages->address).empty()) return {};
  page_after_change page;
  page.address = settings.*pages->address;
  for (const form_pair& pair : back.fields) {
    if (!page.query.empty()) page.query.push_back('&');
    page.query.append(pair.name).append("=");
    append_url_arg(page.query, pair.value);
  }
  return page;
}

}  // namespace amw
