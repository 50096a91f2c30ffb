// routes_test.cpp: every link and form of every page reaches a row of its program's table.
//
// The test walks the pages as a browser would: from each program's main page (and the login
// form) it follows every href and submits every form with the values the page put into it,
// in the data view and the trashcan view, with and without a trashcan. Each one must be
// answered; a redirect's Location is followed too. A key renamed in a table or in a page fails
// here.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

struct request {
  std::string program;  // the name in the build's bin directory
  std::string query;
  std::string body;  // a posted form
  std::string found_on;
  bool operator<(const request& other) const {
    return std::tie(program, query, body) < std::tie(other.program, other.query, other.body);
  }
};

std::string html_unescaped(std::string text) {
  static const std::pair<std::string, std::string> entities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, entity.size(), character);
  return text;
}

std::string attribute(const std::string& tag, const std::string& name) {
  std::smatch found;
  std::regex quoted("\\b" + name + "=\"([^\"]*)\"", std::regex::icase);
  if (std::regex_search(tag, found, quoted)) return html_unescaped(found[1]);
  std::regex bare("\\b" + name + "=([^\\s>]*)", std::regex::icase);
  if (std::regex_search(tag, found, bare)) return html_unescaped(found[1]);
  return {};
}

// The program an address of the pages names, or empty for one outside the programs.
std::string program_of(const std::string& address) {
  const std::string prefix = "/cgi-bin/";
  if (!address.starts_with(prefix)) return {};
  return address.substr(prefix.size(), address.find_first_of("?#") - prefix.size());
}

// A link's request: the query up to the fragment.
std::optional<request> link_request(const std::string& address, const std::string& page) {
  std::string program = program_of(address);
  if (program.empty()) return std::nullopt;
  size_t question = address.find('?');
  std::string query = question == std::string::npos
                          ? ""
                          : address.substr(question + 1, address.find('#') - question - 1);
  return request{program, query, "", page};
}

// The fields a form sends, in their order: hidden and text inputs, checked boxes, and the
// selected (or first) option of each list.
std::string form_data(const std::string& form) {
  std::vector<std::string> pairs;
  std::regex field("<(input|select)\\b[^>]*>|</select>", std::regex::icase);
  std::string select_name, select_value, first_option;
  for (std::sregex_iterator it(form.begin(), form.end(), field), end; it != end; ++it) {
    const std::string tag = it->str();
    if (tag.starts_with("</")) continue;
    std::string name = attribute(tag, "name");
    if (name.empty()) continue;
    if (std::regex_search(tag, std::regex("^<select", std::regex::icase))) {
      size_t close = form.find("</select>", static_cast<size_t>(it->position()));
      std::string options = form.substr(static_cast<size_t>(it->position()),
                                        close - static_cast<size_t>(it->position()));
      std::smatch option;
      std::string value;
      if (std::regex_search(options, option,
                            std::regex("<option[^>]*selected[^>]*>", std::regex::icase)) ||
          std::regex_search(options, option, std::regex("<option[^>]*>", std::regex::icase)))
        value = attribute(option.str(), "value");
      pairs.push_back(form_encoded(name) + "=" + form_encoded(value));
      continue;
    }
    std::string type = attribute(tag, "type");
    if (type == "submit" || type == "reset") continue;
    if ((type == "checkbox" || type == "radio") &&
        !std::regex_search(tag, std::regex("\\bchecked\\b", std::regex::icase)))
      continue;
    pairs.push_back(form_encoded(name) + "=" + form_encoded(attribute(tag, "value")));
  }
  std::string data;
  for (const std::string& pair : pairs) data += (data.empty() ? "" : "&") + pair;
  return data;
}

// Every link and form of a page that leads to one of the programs.
std::vector<request> requests_on(const std::string& page, const std::string& page_name) {
  std::vector<request> found;
  std::regex href("<(a|link)\\b[^>]*>", std::regex::icase);
  for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it)
    if (std::optional<request> link = link_request(attribute(it->str(), "href"), page_name))
      found.push_back(*link);
  std::regex form("<form\\b[^>]*>[\\s\\S]*?</form>", std::regex::icase);
  for (std::sregex_iterator it(page.begin(), page.end(), form), end; it != end; ++it) {
    const std::string whole = it->str();
    const std::string tag = whole.substr(0, whole.find('>') + 1);
    std::string program = program_of(attribute(tag, "action"));
    if (program.empty()) continue;
    std::string data = form_data(whole);
    if (attribute(tag, "method") == "post" || attribute(tag, "method") == "POST")
      found.push_back({program, "", data, page_name});
    else
      found.push_back({program, data, "", page_name});
  }
  return found;
}

class RoutesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string config = editor_addresses() + "session_timeout=600\r\n" +
                         "welcome_wav_path=" + dir.path() + "sounds/\r\n" +
                         "ringing_wav_path=" + dir.path() + "sounds/\r\n" +
                         "amw_calls_log=" + dir.path() + "calls.log\r\n";
    if (!GetParam()) config += "trashcan_path=\r\n";
    write_web_config(dir, config);
    dir.write("sounds/hello.wav", "RIFF");
    dir.write("calls.log", "07.03.2003 09:05 0301111\r\n");
    dir.write("ansamat.nam", "0301111|Anna|*|0|*|*|1|*|*\r\n+4930|Plus|*|0|*|*|0|*|*\r\n");
    dir.write("ansamat.prt", "1234|Privat|*|0|*|*|1|*|*\r\n");
    dir.write("ansamat.act", "0815|Ansage|1| | |1\r\n");
    dir.write("ansamat.cfg", "# options\r\nring_delay=5\r\nx_y=1\r\n");
    add_call(dir, "", {.rec_time = "12", .number = "0001", .voice = "1"});
    add_call(dir, "", {.number = "0002", .heard = "1", .voice = "1"});
    add_call(dir, "", {.number = "0003"});
    if (GetParam()) add_call(dir, "trash", {.rec_time = "5", .number = "0009", .voice = "1"});
  }

  // Runs the request as the browser that holds the session sends it.
  cgi_result run(const request& r, bool with_session = true) {
    std::map<std::string, std::string> environment = {{"ANSAMAT", dir.path()},
                                                      {"HTTP_HOST", "localhost"}};
    // A logout followed a moment ago ends the session: the next page has it again.
    if (with_session) environment.insert(write_session(dir));
    return run_cgi({.program = r.program,
                    .query = r.query,
                    .environment = environment,
                    .body = r.body,
                    .working_directory = web_server_directory.path()});
  }

  // Walks every page from the seeds; each request must be answered.
  void walk(std::deque<request> queue) {
    std::set<request> seen;
    while (!queue.empty()) {
      request next = queue.front();
      queue.pop_front();
      if (!seen.insert(next).second) continue;
      cgi_result result = run(next);
      ASSERT_EQ(result.exit_code, 0) << next.program << "?" << next.query << next.body;
      EXPECT_FALSE(result.output.empty())
          << "no row of " << next.program << " takes \"" << next.query << next.body
          << "\", found on " << next.found_on;
      std::smatch location;
      if (std::regex_search(result.output, location, std::regex("Location: ([^\\r]*)\\r\\n"))) {
        if (std::optional<request> after = link_request(location[1], "a redirect"))
          queue.push_back(*after);
        continue;
      }
      if (result.output.find("Content-Type: text/html") == std::string::npos) continue;
      std::string name = next.program + "?" + next.query + next.body;
      for (request& found : requests_on(result.output, name)) queue.push_back(found);
      visited_pages++;
    }
  }

  temp_dir dir;
  temp_dir web_server_directory;  // where the programs are started; nothing may land there
  int visited_pages = 0;
};

TEST_P(RoutesTest, EveryLinkAndFormReachesARowOfItsProgram) {
  // The login form, as a browser without a session gets it.
  cgi_result login_page = run({"ansamatweb", "", "", "seed"}, false);
  std::vector<request> login_form = requests_on(login_page.output, "the login form");
  ASSERT_FALSE(login_form.empty());
  EXPECT_EQ(login_form[0].body.substr(0, 5), "name=");
  for (bool trashcan_view : {false, true}) {
    SCOPED_TRACE(trashcan_view ? "trashcan view" : "data view");
    if (trashcan_view) dir.write("trashcan.sem", "");
    std::deque<request> seeds(login_form.begin(), login_form.end());
    for (const char* program :
         {"ansamatweb", "amw_caller", "amw_ports", "amw_remote", "amw_config"})
      seeds.push_back({program, "", "", "seed"});
    walk(seeds);
  }
  // The walk saw the pages behind the links, not only the main pages.
  EXPECT_GT(visited_pages, 12);
  // A trashcan semaphore left behind without a trashcan names no directory of its own: no
  // file of a request lands where the web server started the program.
  EXPECT_TRUE(snapshot(web_server_directory.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTrashcan, RoutesTest, ::testing::Bool());

}  // namespace
}  // namespace amw::test
