// activity_log_test.cpp: the activity log as an attacker meets it, through the programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/concurrent_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

const std::string forged = "01.01.2030/00:00:00 - 10.6.6.6 - User login !";

// Every route by which a request's bytes reach a log line; none may add a line of its own.
TEST(ActivityLog, NoRequestAddsALineOfItsOwn) {
  struct {
    const char* program;
    std::string query;
    std::string body;
  } routes[] = {
      {"ansamatweb", "", "name=x\r\n" + forged + "\r\nY&password="},  // posted login
      {"ansamatweb", "", "name=x\n" + forged + "\n&password="},       // a lone LF
      {"ansamatweb", "sorting=&target=\x1b[2K\r" + forged, ""},       // ESC sequence, lone CR
      {"amw_config", "a_b=1\x7f\r\n" + forged, ""},
  };
  for (const auto& route : routes) {
    temp_dir data;
    write_web_config(data,
                     "amw_user=owner\r\namw_password=secret\r\n"
                     "free_access_for_ip=192.168.1.20\r\n");
    data.write("ansamat.cfg", "a_b=0\r\n");
    cgi_result result = run_cgi({.program = route.program,
                                 .query = route.query,
                                 .environment = {{"ANSAMAT", data.path()}},
                                 .body = route.body});
    EXPECT_EQ(result.exit_code, 0) << route.query;
    std::string log = data.read("ansamatweb.log");
    // Every line begins with a time stamp of now, and no control byte is left but CR LF.
    for (size_t start = 0; start < log.size(); start = log.find("\r\n", start) + 2) {
      EXPECT_FALSE(log.compare(start, 10, forged, 0, 10) == 0) << route.query;
      size_t end = log.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      for (size_t i = start; i < end; ++i)
        EXPECT_TRUE(static_cast<unsigned char>(log[i]) >= 0x20 && log[i] != 0x7f) << route.query;
    }
    EXPECT_NE(log.find("?" + forged), std::string::npos) << route.query;
  }
}

// A link in place of the log is not appended through, and the request is served all the same.
TEST(ActivityLog, ALinkInPlaceOfTheLogIsNotFollowed) {
  temp_dir data, outside;
  write_web_config(data, "free_access_for_ip=192.168.1.20\r\n");
  add_call(data, "", {.number = "0001"});
  outside.write("target", "precious");
  ASSERT_EQ(
      ::symlink((outside.path() + "target").c_str(), (data.path() + "ansamatweb.log").c_str()), 0);
  cgi_result result =
      run_cgi({.program = "ansamatweb", .query = "", .environment = {{"ANSAMAT", data.path()}}});
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("=0001\""), std::string::npos);
  EXPECT_EQ(outside.read("target"), "precious");
}

// The client address of each line, in the order of the lines.
std::vector<std::string> logged_addresses(const std::string& log) {
  std::vector<std::string> addresses;
  for (size_t start = 0; start < log.size(); start = log.find("\r\n", start) + 2) {
    size_t from = log.find(" - ", start) + 3;
    addresses.push_back(log.substr(from, log.find(" - ", from) - from));
  }
  return addresses;
}

// Requests at once, each with many lines: no request's lines are split by another's.
TEST(ActivityLog, ConcurrentRequestsKeepTheirLinesTogether) {
  temp_dir data;
  std::string settings = "free_access_for_ip=192.168.1.\r\n";
  for (int i = 0; i < 100; ++i) settings += "unknown_key_" + std::to_string(i) + "=x\r\n";
  write_web_config(data, settings);
  add_call(data, "", {.number = "0001"});
  auto request = [&](int k, int) {
    return cgi_call{.program = "ansamatweb",
                    .remote_addr = "192.168.1." + std::to_string(k + 1),
                    .environment = {{"ANSAMAT", data.path()}}};
  };
  run_cgi(request(0, 0));  // alone: what one request logs
  const size_t lines_per_request = logged_messages(data.path() + "ansamatweb.log").size();
  ASSERT_GT(lines_per_request, 100u);
  data.write("ansamatweb.log", "");
  concurrent_run run{
      .writers = 16,
      .rounds = 1,
      .request = request,
      .page_ok = [](const std::string& output) { return output.find("=0001\"") != output.npos; },
      .watched_file = data.path() + "ansamatweb.log",
      .is_whole = [](const std::string&) { return true; },
  };
  EXPECT_EQ(run_while_reading(run).failed_writers, 0);
  std::vector<std::string> addresses = logged_addresses(data.read("ansamatweb.log"));
  // Each address's lines form one block; a block that is left and met again was split.
  std::map<std::string, size_t> lines_of;
  std::set<std::string> ended;
  for (size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_FALSE(ended.contains(addresses[i])) << "line " << i << " of " << addresses[i];
    ++lines_of[addresses[i]];
    if (i + 1 < addresses.size() && addresses[i + 1] != addresses[i]) ended.insert(addresses[i]);
  }
  EXPECT_EQ(lines_of.size(), 16u);
  for (const auto& [address, count] : lines_of) EXPECT_EQ(count, lines_per_request) << address;
}

// A request that ends by a failed write of its answer (the client went away during a long
// page) still logs what it did.
TEST(ActivityLog, ARequestEndedByAnIoErrorStillLogs) {
  temp_dir data;
  write_web_config(data, "free_access_for_ip=192.168.1.20\r\n");
  for (int n = 1; n <= 400; ++n) {
    std::string number = std::to_string(n);
    add_call(data, "", {.number = std::string(4 - number.size(), '0') + number});
  }
  cgi_result result = run_cgi({.program = "ansamatweb",
                               .environment = {{"ANSAMAT", data.path()}},
                               .close_output_after = 0});
  EXPECT_EQ(result.exit_code, 74) << "EX_IOERR, never the errno: " << result.errors;
  std::vector<std::string> logged = logged_messages(data.path() + "ansamatweb.log");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Display calling list."), logged.end());
}

// amw_log_settings=no, wherever it stands and however it is written, takes out exactly the
// lines that echo the settings, its own too; any other value leaves them in.
TEST(ActivityLog, SettingsEchoLeftOutWithAmwLogSettingsNo) {
  const std::string account = "amw_user=owner\r\namw_password=secret\r\n";
  struct {
    std::string before, after;
    bool echoed;
  } cases[] = {
      {"", "", true},
      {"", "amw_log_settings=no\r\n", false},
      {"amw_log_settings=No\r\n", "", false},
      {"", "amw_log_settings=yes\r\n", true},
      // Anything but yes or no is refused and leaves the echo on; the later line wins.
      {"", "amw_log_settings=no \r\n", true},
      {"amw_log_settings=no\r\n", "amw_log_settings=\r\n", true},
  };
  for (const auto& c : cases) {
    temp_dir data;
    data.write("ansamatweb.cfg",
               c.before + "ansamat_path=" + data.path() + "\r\n# comment\r\n" + account + c.after);
    // A failed login: a request whose own lines stay.
    cgi_result result = run_cgi({.program = "ansamatweb",
                                 .environment = {{"ANSAMAT", data.path()}},
                                 .body = "name=owner&password=wrong"});
    EXPECT_EQ(result.exit_code, 0) << c.after << result.errors;
    std::vector<std::string> logged = logged_messages(data.path() + "ansamatweb.log");
    std::vector<std::string> settings_lines;
    if (c.echoed) {
      if (!c.before.empty()) settings_lines.push_back(c.before.substr(0, c.before.size() - 2));
      settings_lines.push_back(("ansamat_path=" + data.path()).substr(0, 20));
      settings_lines.insert(settings_lines.end(), {"amw_user=owner", "amw_password="});
      if (!c.after.empty()) settings_lines.push_back(c.after.substr(0, c.after.size() - 2));
    }
    ASSERT_GT(logged.size(), settings_lines.size()) << c.before << c.after;
    EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + settings_lines.size()),
              settings_lines)
        << c.before << c.after;
    // The request's own lines follow, the same whatever the setting.
    std::string first_own = logged[settings_lines.size()];
    EXPECT_FALSE(first_own.starts_with("amw_") || first_own.starts_with("ansamat_path="))
        << first_own;
  }
}

}  // namespace
}  // namespace amw::test
