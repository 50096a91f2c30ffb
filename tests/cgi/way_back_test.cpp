// way_back_test.cpp: the login after an ended session returns to the page the owner was on.
//
// A browser whose session has ended asks a page program for a page; the login form it gets
// is posted as a browser posts it (its hidden fields included), and the login's 303 must lead
// to that page of that program, to the program's main page after a change, which is not
// made, or to the calls list when the way back the form brings is not one a page gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "cgi/session_fixture.h"

namespace amw::test {
namespace {

const std::string addresses =
    "cgi_exe_name_caller=/cgi-bin/amw_caller\r\n"
    "cgi_exe_name_ports=/cgi-bin/amw_ports\r\n"
    "cgi_exe_name_remote=/cgi-bin/amw_remote\r\n"
    "cgi_exe_name_config=/cgi-bin/amw_config\r\n";

const std::string not_saved = "Not saved: your session had ended. Log in and send it again.";
const std::string ended = "Your session has ended; please log in again.";

// The text of an attribute value as the browser reads it: the references the page writes.
std::string attribute_text(const std::string& value) {
  std::string text;
  for (size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '&') {
      text.push_back(value[at]);
      continue;
    }
    size_t end = value.find(';', at);
    std::string entity = value.substr(at + 1, end - at - 1);
    at = end;
    if (entity == "amp") text.push_back('&');
    if (entity == "lt") text.push_back('<');
    if (entity == "gt") text.push_back('>');
    if (entity == "quot") text.push_back('"');
    if (entity.starts_with('#')) {
      unsigned long c = std::stoul(entity.substr(1));
      if (c < 0x80) {
        text.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
  }
  return text;
}

// The login form's hidden fields, each line as the page writes it.
std::vector<std::string> hidden_lines(const std::string& page) {
  std::vector<std::string> lines;
  for (size_t at = page.find("<input type=hidden"); at != std::string::npos;
       at = page.find("<input type=hidden", at + 1))
    lines.push_back(page.substr(at, page.find("\r\n", at) - at));
  return lines;
}

// The posted login form as a browser sends it: the name and password typed, then every hidden
// field of the page with its value.
std::string login_posted_from(const std::string& page, const std::string& password = "secret") {
  std::string body = "name=owner&password=" + password;
  for (const std::string& line : hidden_lines(page)) {
    size_t name_at = line.find("name=\"") + 6;
    size_t value_at = line.find("value=\"") + 7;
    body.append("&")
        .append(line.substr(name_at, line.find('"', name_at) - name_at))
        .append("=")
        .append(form_encoded(attribute_text(line.substr(value_at, line.rfind('"') - value_at))));
  }
  return body;
}

std::string hidden(const std::string& name, const std::string& value) {
  return "<input type=hidden name=\"" + name + "\" value=\"" + value + "\">";
}

class WayBackTest : public SessionTest {
 protected:
  void SetUp() override {
    write_web_config(dir, base_config + addresses);
    dir.write("ansamat.cfg", "[Options]\r\nring_count=4\r\n");
  }

  // A request of the browser whose session has just ended (its token too old).
  cgi_result after_session_end(const std::string& program, const std::string& query,
                               const std::string& body = "") {
    write_session(dir);
    age_token(601);
    return run_cgi({.program = program,
                    .query = query,
                    .remote_addr = "192.168.1.20",
                    .environment = {{"ANSAMAT", dir.path()}, session_cookie(test_secret)},
                    .body = body});
  }

  // The login form posted to the calls list program, as every login form is.
  cgi_result login_with(const std::string& body) {
    ::unlink((dir.path() + "amw_logins.dat").c_str());
    return run("", "192.168.1.20", body);
  }
};

// Each program's pages: the login form carries the page view (escaped) and the login goes
// back to it; a change is dropped with its values and said so, and the login goes to the
// program's main page; a page that is no view goes there without a word.
TEST_F(WayBackTest, TheLoginGoesBackToThePageTheSessionEndedOn) {
  const std::string amweb = hidden("back", "ansamatweb");
  const std::string caller = hidden("back", "amw_caller");
  struct {
    const char* what;
    std::string program, query, body;
    std::vector<std::string> hidden_fields;
    std::string message, location;
  } cases[] = {
      {"calls list's main page", "ansamatweb", "", "", {}, ended, "/cgi-bin/ansamatweb"},
      {"a page of the list, a stray field left out",
       "ansamatweb",
       "page=3&fbclid=x",
       "",
       {amweb, hidden("back_page", "3")},
       ended,
       "/cgi-bin/ansamatweb?page=3"},
      {"the list's filter and search",
       "ansamatweb",
       "sorting=&display=voice&display=recvoice&target=Anna+%26+Co&order=newest&rows=50&search=M%"
       "C3%BCller",
       "",
       {amweb, hidden("back_sorting", ""), hidden("back_display", "voice"),
        hidden("back_display", "recvoice"), hidden("back_target", "Anna &amp; Co"),
        hidden("back_order", "newest"), hidden("back_rows", "50"),
        hidden("back_search", "M&#252;ller")},
       ended,
       "/cgi-bin/ansamatweb?sorting=&display=voice&display=recvoice&target=Anna%20%26%20Co&"
       "order=newest&rows=50&search=M%C3%BCller"},
      {"the calls log's page, order and a filter with markup",
       "ansamatweb",
       "callslog=&listonly=%22%3E%3Cscript%3E%27&order=oldest&page=2",
       "",
       {amweb, hidden("back_callslog", ""),
        hidden("back_listonly", "&quot;&gt;&lt;script&gt;&#39;"), hidden("back_order", "oldest"),
        hidden("back_page", "2")},
       ended,
       "/cgi-bin/ansamatweb?callslog=&listonly=%22%3E%3Cscript%3E%27&order=oldest&page=2"},
      {"a call's own link, the filter cleared",
       "ansamatweb",
       "call=0016&id=0123456789abcdef&show=all",
       "",
       {amweb, hidden("back_call", "0016"), hidden("back_id", "0123456789abcdef"),
        hidden("back_show", "all")},
       ended,
       "/cgi-bin/ansamatweb?call=0016&id=0123456789abcdef&show=all"},
      {"the caller form of a number",
       "amw_caller",
       "changecaller=%2321",
       "",
       {caller, hidden("back_changecaller", "#21")},
       ended,
       "/cgi-bin/amw_caller?changecaller=%2321"},
      {"the ports page",
       "amw_ports",
       "",
       "",
       {hidden("back", "amw_ports")},
       ended,
       "/cgi-bin/amw_ports"},

      {"a move", "ansamatweb", "move_call=0001&page=2", "", {}, not_saved, "/cgi-bin/ansamatweb"},
      {"the trashcan switch", "ansamatweb", "trashcan", "", {}, not_saved, "/cgi-bin/ansamatweb"},
      {"emptying the trashcan",
       "ansamatweb",
       "del_trash",
       "",
       {},
       not_saved,
       "/cgi-bin/ansamatweb"},
      {"a status change", "ansamatweb", "change=0001", "", {}, not_saved, "/cgi-bin/ansamatweb"},
      {"a delete, posted",
       "ansamatweb",
       "",
       "deletecall=0001&page=2",
       {},
       not_saved,
       "/cgi-bin/ansamatweb"},
      {"a posted form of several calls",
       "ansamatweb",
       "",
       "selected=0001&selected=0002",
       {},
       not_saved,
       "/cgi-bin/ansamatweb"},
      {"a toggle",
       "amw_remote",
       "skipstatus=%2A5",
       "",
       {hidden("back", "amw_remote")},
       not_saved,
       "/cgi-bin/amw_remote"},
      {"a saved caller rule",
       "amw_caller",
       "",
       "savecaller=new&number=0301&name=A",
       {caller},
       not_saved,
       "/cgi-bin/amw_caller"},
      {"an option",
       "amw_config",
       "ring_count=5",
       "",
       {hidden("back", "amw_config")},
       not_saved,
       "/cgi-bin/amw_config"},

      {"a question", "ansamatweb", "askdelete=0001", "", {}, ended, "/cgi-bin/ansamatweb"},
      {"playback", "ansamatweb", "play_mp3=0001", "", {}, ended, "/cgi-bin/ansamatweb"},
      {"the page after a saved option",
       "amw_config",
       "saved=ring_count",
       "",
       {hidden("back", "amw_config")},
       ended,
       "/cgi-bin/amw_config"},
      {"the caller rule's delete question",
       "amw_caller",
       "deletecaller=0301",
       "",
       {caller},
       ended,
       "/cgi-bin/amw_caller"},
  };
  for (const auto& c : cases) {
    const std::string before = dir.read("ansamat.cfg");
    cgi_result form = after_session_end(c.program, c.query, c.body);
    EXPECT_TRUE(form.output.find("<font color=red><b>" + c.message + "</b></font><p>") !=
                std::string::npos)
        << c.what << "\n"
        << form.output;
    EXPECT_EQ(hidden_lines(form.output), c.hidden_fields) << c.what;
    EXPECT_FALSE(dir.exists("trashcan.sem")) << c.what;
    EXPECT_EQ(dir.read("ansamat.cfg"), before) << c.what;
    cgi_result login = login_with(login_posted_from(form.output));
    EXPECT_TRUE(logged("User login !")) << c.what;
    EXPECT_EQ(without_cookie_lines(login.output), see_other(c.location)) << c.what;
  }
}

// A wrong password keeps the way back in the form that asks again; the right one then follows
// it.
TEST_F(WayBackTest, AWrongPasswordKeepsTheWayBack) {
  cgi_result form = after_session_end("amw_caller", "changecaller=0301");
  cgi_result wrong = login_with(login_posted_from(form.output, "wrong"));
  EXPECT_EQ(hidden_lines(wrong.output), hidden_lines(form.output));
  EXPECT_NE(wrong.output.find("Wrong name or password."), std::string::npos);
  cgi_result login = login_with(login_posted_from(wrong.output));
  EXPECT_EQ(without_cookie_lines(login.output), see_other("/cgi-bin/amw_caller?changecaller=0301"));
}

// What a hand-made login form brings that no page of ours put into it leads to the calls list:
// never to another host, a scheme, a path it names, or a change.
TEST_F(WayBackTest, AForeignOrOddWayBackLeadsToTheCallsList) {
  const std::string list = see_other("/cgi-bin/ansamatweb");
  struct {
    const char* what;
    std::string carried;  // after the name and password
    std::string answer;
  } cases[] = {
      {"another host", "&back=%2F%2Fevil.example%2F", list},
      {"a scheme", "&back=https%3A%2F%2Fevil.example%2Fx", list},
      {"a path", "&back=%2Fcgi-bin%2Famw_caller&back_changecaller=0301", list},
      {"a program in another case", "&back=AMW_CALLER", list},
      {"fields without a program", "&back_page=2", list},
      {"a change of the program", "&back=amw_ports&back_skipstatus=1", list},
      {"a change beside a view", "&back=ansamatweb&back_page=2&back_move_call=0001", list},
      {"a field of another view", "&back=ansamatweb&back_page=2&back_listonly=x", list},
      {"a view of another program", "&back=amw_ports&back_changecaller=0301", list},
      {"a line break in a value", "&back=ansamatweb&back_page=2%0D%0ALocation:%20//evil.example",
       see_other("/cgi-bin/ansamatweb?page=2%0D%0ALocation%3A%20%2F%2Fevil.example")},
      {"a call's own link", "&back=ansamatweb&back_call=0016&back_id=0123456789abcdef",
       see_other("/cgi-bin/ansamatweb?call=0016&id=0123456789abcdef")},
  };
  for (const auto& c : cases) {
    cgi_result login = login_with("name=owner&password=secret" + c.carried);
    EXPECT_EQ(without_cookie_lines(login.output), c.answer) << c.what;
  }
  // A program without a configured address is not gone to either.
  write_web_config(dir, base_config);
  EXPECT_EQ(without_cookie_lines(login_with("name=owner&password=secret&back=amw_ports").output),
            list);
}

}  // namespace
}  // namespace amw::test
