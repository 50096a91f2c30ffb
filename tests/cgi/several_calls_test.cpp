// several_calls_test.cpp: one posted request for several calls of the list, run through
// ansamatweb on fixture directories: each call's files end as its own link leaves them, the
// notice counts and names what was not done, and what may not change anything changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// A data directory with a trashcan; the test client is admitted by its address.
class SeveralCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure(dir, "");
    configure(twin, "");
  }

  static void configure(const temp_dir& where, const std::string& extra_lines) {
    write_free_access_config(where, extra_lines);
  }

  // A posted form (or a query when the body is empty) with a fresh activity log.
  static cgi_result send(const temp_dir& where, const std::string& query, const std::string& body,
                         std::map<std::string, std::string> environment = {}) {
    write_file(where.path() + "ansamatweb.log", "");
    environment["ANSAMAT"] = where.path();
    cgi_result result = run_cgi(
        {.program = "ansamatweb", .query = query, .environment = environment, .body = body});
    EXPECT_EQ(result.exit_code, 0) << body << "\n" << result.errors;
    return result;
  }
  cgi_result post(const std::string& body, std::map<std::string, std::string> environment = {}) {
    return send(dir, "", body, std::move(environment));
  }

  // The form's body for the calls, as a browser sends it.
  static std::string form(const std::string& action, const std::vector<std::string>& calls,
                          const std::string& page = "") {
    std::string body = "several=" + action + page;
    for (const std::string& number : calls) body += "&call=" + number;
    return body;
  }

  // A call with every member of its file set.
  static void add_full_call(const temp_dir& where, const std::string& subdir,
                            const std::string& number, index_fields fields = {}) {
    fields.rec_time = "5";
    fields.number = number;
    add_call(where, subdir, fields);
    where.write(subdir + "CALL" + number + ".ALW", "alw of " + number);
    where.write(subdir + "CALL" + number + ".MP3", "mp3 of " + number);
  }

  static std::vector<std::string> numbers(size_t count) {
    std::vector<std::string> list;
    for (size_t n = 1; n <= count; ++n)
      list.push_back(std::string(3 - (n >= 10), '0') + std::to_string(n));
    return list;
  }

  // The notice line of the page the browser is sent to.
  std::string notice_after(const cgi_result& result) {
    const std::string location = "Location: /cgi-bin/ansamatweb?";
    const size_t at = result.output.find(location);
    if (at == std::string::npos) return "no redirect: " + result.output.substr(0, 200);
    const size_t end = result.output.find_first_of("#\r", at);
    const std::string query =
        result.output.substr(at + location.size(), end - at - location.size());
    const std::string page = send(dir, query, "").output;
    const size_t start = page.find("<p id=\"notice\"");
    if (start == std::string::npos) return "no notice";
    return page.substr(start, page.find("\r\n", start) - start);
  }

  temp_dir dir;
  temp_dir twin;  // the same calls, changed by the single actions' links
};

// 1 and 20 calls, for each action: the files end byte for byte as the single action leaves them
// on a twin directory, each call has its own log line, and the browser is sent to the notice.
TEST_F(SeveralCallsTest, EachCallEndsAsItsOwnLinkLeavesIt) {
  struct {
    std::string action;
    std::string single_key;  // the link's key; empty: the single link's toggle only where needed
    bool in_trashcan;
    std::string done_words;
  } cases[] = {
      {"move", "move_call", false, "moved to the trashcan"},
      {"restore", "restore_call", true, "restored"},
      {"delete_for_good", "deletecall", false, "deleted"},
      {"heard", "change", false, "marked heard"},
  };
  for (const auto& c : cases) {
    for (size_t count : {size_t{1}, size_t{20}}) {
      const std::string what = c.action + " of " + std::to_string(count);
      temp_dir fresh_dir, fresh_twin;
      for (const temp_dir* where : {&fresh_dir, &fresh_twin}) {
        configure(*where, "");
        for (const std::string& number : numbers(count))
          add_full_call(*where, c.in_trashcan ? "trash/" : "", number,
                        {.caller = "caller " + number, .heard = number == "0002" ? "1" : "0"});
      }
      cgi_result result = send(fresh_dir, "", form(c.action, numbers(count), "&page=2"));
      EXPECT_EQ(result.output, see_other("/cgi-bin/ansamatweb?several_done=" + c.action + "," +
                                         std::to_string(count) + ",0&page=2#notice"))
          << what;
      const std::string summary_line =
          "Several calls: " + c.action + ", " + std::to_string(count) + " chosen.";
      std::vector<std::string> lines =
          action_messages(fresh_dir.path() + "ansamatweb.log", summary_line);
      for (const std::string& number : numbers(count)) {
        // Marking heard leaves a heard call as it is: the link would have toggled it back.
        if (c.action == "heard" && number == "0002") continue;
        send(fresh_twin, c.single_key + "=" + number, "");
      }
      // The directories' own configurations name them: the rest is compared.
      auto files = snapshot(fresh_dir.path()), twin_files = snapshot(fresh_twin.path());
      files.erase("ansamatweb.cfg");
      twin_files.erase("ansamatweb.cfg");
      EXPECT_EQ(files, twin_files) << what;
      // The summary line, then one line per call as its link logs it.
      ASSERT_EQ(lines.size(), count + 1) << what;
      // The last call's line is its link's (heard is no toggle: its line is its own).
      const std::string last_line =
          c.action == "heard" ? "Mark as heard " + numbers(count).back() : lines.back();
      EXPECT_EQ(lines.back(), last_line) << what;
      if (c.action != "heard") {
        EXPECT_FALSE(action_messages(fresh_twin.path() + "ansamatweb.log", last_line).empty())
            << what;
      }
    }
  }
}

TEST_F(SeveralCallsTest, MarkHeardAndNewSetTheFlagWhateverItWas) {
  add_full_call(dir, "", "0001", {.heard = "0"});
  add_full_call(dir, "", "0002", {.heard = "1"});
  for (const auto& [action, flag] : {std::pair{"heard", "1"}, std::pair{"new", "0"}}) {
    post(form(action, {"0001", "0002"}));
    for (const char* number : {"0001", "0002"})
      EXPECT_EQ(dir.read(std::string("CALL") + number + ".IDX"),
                index_file({.rec_time = "5", .number = number, .heard = flag, .voice = "0"}))
          << action << " " << number;
  }
}

// Calls that are gone or may not be changed are named in the notice with the reason; the others
// are done. A call moved meanwhile is named by who called and when.
TEST_F(SeveralCallsTest, CallsNotDoneAreNamedAndTheOthersDone) {
  for (const char* number : {"0001", "0002", "0003"}) add_full_call(dir, "", number);
  add_full_call(dir, "trash/", "0016",
                {.caller = "Anna M\x81ller", .date = "14.06.2025", .time = "13:05:41"});
  cgi_result result = post(form("move", {"0001", "0016", "0002", "0099", "0003", "0001", "12x"}));
  EXPECT_EQ(result.output,
            see_other("/cgi-bin/ansamatweb?several_done=move,3,3,0016g,0099g#notice"));
  for (const char* number : {"0001", "0002", "0003"})
    EXPECT_TRUE(dir.exists(std::string("trash/CALL") + number + ".IDX")) << number;
  EXPECT_EQ(notice_after(result),
            "<p id=\"notice\" align=center><b>3 moved to the trashcan, 3 not: Anna M&uuml;ller, "
            "14.06. 13:05 (gone), call 0099 (gone), &#8230;.</b></p>");

  // Notices that a link from elsewhere could ask for say nothing but counts and call names.
  struct {
    std::string query;
    std::string notice;
  } notices[] = {
      {"several_done=heard,0,0", "<p id=\"notice\" align=center><b>No calls were chosen.</b></p>"},
      {"several_done=restore,1,1,0016t",
       "<p id=\"notice\" align=center><b>1 restored, 1 not: Anna M&uuml;ller, 14.06. 13:05 (the "
       "calls list holds a call of its number).</b></p>"},
      {"several_done=move,1,0,<b>", "no notice"},
      {"several_done=move,1,0,0016x", "no notice"},
      {"several_done=erase,1,0", "no notice"},
  };
  for (const auto& n : notices) {
    const std::string page = send(dir, n.query, "").output;
    const size_t start = page.find("<p id=\"notice\"");
    EXPECT_EQ(start == std::string::npos ? "no notice"
                                         : page.substr(start, page.find("\r\n", start) - start),
              n.notice)
        << n.query;
  }
}

// Another site's form, a link or a reload (a GET) and an unknown action change nothing and get
// the list; a client that is not admitted gets the login form.
TEST_F(SeveralCallsTest, WhatMayNotChangeAnythingChangesNothing) {
  add_full_call(dir, "", "0001");
  add_full_call(dir, "", "0002");
  const auto before = snapshot(dir.path());
  struct {
    const char* what;
    cgi_result result;
  } refused[] = {
      {"another site", post(form("move", {"0001"}), {{"HTTP_SEC_FETCH_SITE", "cross-site"}})},
      {"a GET", send(dir, form("move", {"0001"}), "")},
      {"an unknown action", post(form("erase", {"0001"}))},
      {"a delete's question, from another site",
       post(form("delete", {"0001"}), {{"HTTP_SEC_FETCH_SITE", "same-site"}})},
  };
  for (const auto& r : refused) {
    EXPECT_NE(r.result.output.find("BEGIN CALLS TABLE"), std::string::npos) << r.what;
    EXPECT_EQ(snapshot(dir.path()), before) << r.what;
  }
  write_web_config(dir,
                   "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\namw_user=owner\r\n"
                   "amw_password=secret\r\n");
  const auto now = snapshot(dir.path());
  EXPECT_NE(post(form("move", {"0001"})).output.find("type=password"), std::string::npos);
  EXPECT_EQ(snapshot(dir.path()), now);
}

// A limited client acts only on the calls of its target; the others are named as not allowed.
TEST_F(SeveralCallsTest, LimitedClientChangesOnlyItsOwnCalls) {
  configure(dir, "limit_for_ip\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  add_full_call(dir, "", "0001", {.target = "Privat"});
  add_full_call(dir, "", "0002", {.target = "Office"});
  EXPECT_EQ(post(form("move", {"0001", "0002"})).output,
            see_other("/cgi-bin/ansamatweb?several_done=move,1,1,0001r#notice"));
  EXPECT_TRUE(dir.exists("CALL0001.IDX"));
  EXPECT_TRUE(dir.exists("trash/CALL0002.IDX"));
}

// Deleting for good asks first, naming the count and the calls; only Yes deletes.
TEST_F(SeveralCallsTest, DeleteForGoodAsksFirst) {
  dir.write("trashcan.sem", "");
  for (const char* number : {"0001", "0002", "0003"})
    add_full_call(dir, "trash/", number, {.caller = std::string("caller ") + number});
  const auto before = snapshot(dir.path());
  for (const auto& [calls, question] :
       {std::pair{std::vector<std::string>{"0001", "0002", "0003"},
                  "Are you sure to delete the 3 calls?"},
        std::pair{std::vector<std::string>{"0002"}, "Are you sure to delete the 1 call?"}}) {
    const std::string page = post(form("delete", calls, "&page=3")).output;
    EXPECT_TRUE(page.starts_with(html_page_header)) << page;
    EXPECT_NE(page.find("<h2><br><b>&nbsp;" + std::string(question) + "&nbsp;</b></h2>"),
              std::string::npos)
        << question;
    EXPECT_NE(page.find("<b>This cannot be undone.</b>"), std::string::npos);
    EXPECT_NE(page.find("<li>caller 0002, 07.03. 09:05</li>"), std::string::npos);
    // No first and focused, back to the page asked from; Yes posts the calls again.
    std::string answers =
        "<input type=hidden name=\"several\" value=\"delete_for_good\">\r\n"
        "<input type=hidden name=\"page\" value=\"3\">\r\n";
    for (const std::string& number : calls)
      answers += "<input type=hidden name=\"call\" value=\"" + number + "\">\r\n";
    answers +=
        "<center><a class=\"answer\" href=\"/cgi-bin/ansamatweb?page=3\" autofocus>No</a> &nbsp; "
        "<input class=\"answer deletes\" type=submit value=\"Yes, delete\"></center>";
    EXPECT_NE(page.find(answers), std::string::npos) << page;
  }
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_EQ(post(form("delete_for_good", {"0001", "0003"})).output,
            see_other("/cgi-bin/ansamatweb?several_done=delete_for_good,2,0#notice"));
  EXPECT_FALSE(dir.exists("trash/CALL0001.IDX") || dir.exists("trash/CALL0003.MP3"));
  EXPECT_TRUE(dir.exists("trash/CALL0002.IDX"));
}

}  // namespace
}  // namespace amw::test
