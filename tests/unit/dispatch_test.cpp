// dispatch_test.cpp: which row of a table a request picks, whatever the order of the rows with
// a key, and which fields the picked row is handed.
#include "web/dispatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace amw {
namespace {

// What ran, in order: each row's name and the input it was handed ("page|page=3").
std::vector<std::string> ran;

template <const char* name>
outcome recorded(request_context&, const form_fields& input) {
  ran.push_back(std::string(name) + "|" + input.raw());
  return outcome::page_written();
}

outcome passing_check(request_context&, const form_fields&) {
  ran.push_back("check");
  return outcome::next_rows();
}

void main_page(request_context&) { ran.push_back("main page"); }

bool reads_filter(const request_context&, const form_pair& field) {
  return field.name == "listonly";
}

constexpr char login[] = "login", logout[] = "logout", empty[] = "empty", calls_log[] = "log",
               page[] = "page", heard[] = "heard", delete_call[] = "remove", other[] = "other";

// The rows of a page program in small: the rows with a key in the given order, the login and
// the logout before the check, the empty query after it, any other request last.
std::vector<dispatch_row> table(bool keyed_rows_reversed, bool with_other_row) {
  std::vector<dispatch_row> keyed = {
      {key_match::name_begins, "callslog", recorded<calls_log>},
      {key_match::name_with_value, "page", recorded<page>},
      {key_match::name_begins, "heard", recorded<heard>, method::post},
      {key_match::name_begins, "deletecall", recorded<delete_call>, method::get_or_post},
  };
  if (keyed_rows_reversed) std::ranges::reverse(keyed);
  std::vector<dispatch_row> rows = {
      {key_match::name_with_value, "name", recorded<login>, method::post},
      {key_match::whole_query, "logout", recorded<logout>},
      {key_match::every_request, "", passing_check},
      {key_match::whole_query, "", recorded<empty>},
  };
  rows.insert(rows.end(), keyed.begin(), keyed.end());
  if (with_other_row) rows.push_back({key_match::any_other, "", recorded<other>});
  return rows;
}

struct request_case {
  std::string query;
  std::string body;  // posted when not empty
  std::vector<std::string> expected;
  bool with_other_row = false;
};

std::vector<std::string> run(const request_case& c, bool keyed_rows_reversed) {
  cgi_request request;
  request.query = form_fields(c.query);
  request.body = form_fields(c.body);
  request.request_method = c.body.empty() ? "GET" : "POST";
  web_config settings;
  unique_fd nowhere = open_file("/dev/null", O_WRONLY);
  line_writer response(nowhere.get(), "/dev/null");
  activity_log log_lines("127.0.0.1");
  log_lines.discard();
  request_context context{request, settings, response, log_lines, {}};
  const std::vector<dispatch_row> rows = table(keyed_rows_reversed, c.with_other_row);
  ran.clear();
  dispatch(context, rows, main_page, "/cgi-bin/x", reads_filter);
  return ran;
}

TEST(Dispatch, TheRequestPicksOneRowWhateverTheOrderOfTheRowsWithAKey) {
  const request_case cases[] = {
      {"", "", {"check", "empty|"}},
      // A prefix row by its name's beginning; the handler reads a field beside it.
      {"callslogXYZ&listonly=Busy", "", {"check", "log|callslogXYZ&listonly=Busy"}},
      // A named row wants its name whole and a value, maybe empty.
      {"page=3", "", {"check", "page|page=3"}},
      {"page=", "", {"check", "page|page="}},
      {"page", "", {"check", "main page"}},
      {"pagexyz=3", "", {"check", "main page"}},
      // A stray field before the key is removed, and so is one after it.
      {"fbclid=1&page=3&utm_source=x", "", {"check", "page|page=3"}},
      // The first field the program knows decides, not a later one.
      {"listonly=Busy&callslog=", "", {"check", "main page"}},
      {"page=2&callslog=", "", {"check", "page|page=2&callslog="}},
      // A whole-query row takes the query as it was sent.
      {"logout", "", {"logout|logout"}},
      {"logout&fbclid=1", "", {"check", "main page"}},
      // A row that takes only a POST, reached by a query, gets no fields; a stray one is none.
      {"name=x", "", {"login|"}},
      {"fbclid=1&name=x", "", {"check", "main page"}},
      {"heard=0001&page=2", "", {"check", "heard|"}},
      // A posted body that a row takes is the input as it came; another leaves the query.
      {"", "heard=0001&fbclid=1", {"check", "heard|heard=0001&fbclid=1"}},
      {"page=2", "deletecall=0001", {"check", "remove|deletecall=0001"}},
      {"page=2", "callslog=", {"check", "page|page=2"}},
      // The row of any other request runs only where no row with a key was picked.
      {"x=1", "", {"check", "other|"}, true},
      {"page=3", "", {"check", "page|page=3"}, true},
  };
  for (const request_case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.query + " / " + c.body + (reversed ? " (rows reversed)" : ""));
      EXPECT_EQ(run(c, reversed), c.expected);
    }
  }
}

TEST(Dispatch, TablesWhoseRowsTakeOneFieldAreRefused) {
  auto handler = recorded<other>;
  struct {
    dispatch_row a, b;
    bool distinct;
  } cases[] = {
      {{key_match::name_begins, "restore", handler},
       {key_match::name_with_value, "restored", handler},
       false},
      {{key_match::name_begins, "call", handler},
       {key_match::name_begins, "callslog", handler},
       false},
      {{key_match::name_with_value, "page", handler},
       {key_match::name_with_value, "page", handler, method::post},
       false},
      {{key_match::whole_query, "", handler}, {key_match::whole_query, "", handler}, false},
      {{key_match::name_with_value, "call", handler},
       {key_match::name_begins, "callslog", handler},
       true},
      {{key_match::name_with_value, "several", handler},
       {key_match::name_with_value, "several_done", handler},
       true},
      // "status" alone is the whole query's row, "status=1" the field's.
      {{key_match::whole_query, "status", handler},
       {key_match::name_begins, "status", handler},
       true},
      {{key_match::every_request, "", handler}, {key_match::any_other, "", handler}, true},
  };
  for (const auto& c : cases) {
    const dispatch_row rows[] = {c.a, c.b};
    EXPECT_EQ(rows_take_distinct_requests(rows), c.distinct) << c.a.key << " / " << c.b.key;
  }
}

}  // namespace
}  // namespace amw
