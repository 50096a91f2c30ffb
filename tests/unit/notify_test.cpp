// notify_test.cpp: the pieces of amw_notify that decide what a mail says and what is new.
#include <gtest/gtest.h>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "notify/mail_text.h"
#include "notify/new_calls.h"
#include "notify/notify_settings.h"
#include "notify/notify_state.h"

namespace amw {
namespace {

TEST(NotifySettings, MailAddresses) {
  struct {
    std::string text;
    bool address;
  } cases[] = {
      {"owner@example.org", true},
      {"first.last+calls@mail.example.org", true},
      {"owner", false},
      {"@example.org", false},
      {"owner@", false},
      {"a@b@c", false},
      {"-oQ/tmp@x", false},  // would be an option to sendmail
      {"owner@exa mple.org", false},
      {"Owner <owner@example.org>", false},
      {"owner@example.org\r\nBcc: x@y", false},
      {"\"quoted\"@example.org", false},
      {"owner@.example.org", false},
      {"\xc3\xa4@example.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_mail_address(c.text), c.address) << c.text;
}

// Without notify_mail_from= the sender takes the host's name; a name without a domain gets
// the warning that names the setting, and the sender still stands.
TEST(NotifySettings, DefaultSenderAndItsWarning) {
  struct {
    std::string host_name;
    std::string mail_from;  // the configured sender; empty: the default
    std::string sender;
    bool warned;
  } cases[] = {
      {"box.example.org", "", "amw_notify@box.example.org", false},
      {"box", "", "amw_notify@box", true},
      {"", "", "amw_notify@localhost", true},
      {"bo x_1.example.org", "", "amw_notify@box1.example.org", false},
      // An address the owner set is theirs: no warning, whatever the host.
      {"box", "calls@box", "calls@box", false},
  };
  for (const auto& c : cases) {
    web_config config;
    config.notify_mail_to = "owner@example.org";
    config.notify_mail_from = c.mail_from;
    auto checked = notify_settings_from(config, c.host_name);
    ASSERT_TRUE(std::holds_alternative<notify_settings>(checked)) << c.host_name;
    const notify_settings& settings = std::get<notify_settings>(checked);
    EXPECT_EQ(settings.mail_from, c.sender) << c.host_name;
    if (c.warned)
      EXPECT_EQ(settings.sender_warning, "the sender " + c.sender +
                                             " has no domain and mail servers may refuse it; "
                                             "set notify_mail_from= in ansamatweb.cfg")
          << c.host_name;
    else
      EXPECT_EQ(settings.sender_warning, "") << c.host_name;
  }
}

TEST(MailText, HeaderTextIsAsciiOrEncodedWords) {
  EXPECT_EQ(header_text("New call from 0301234567"), "New call from 0301234567");
  // Text that would read as an encoded word is encoded itself.
  EXPECT_TRUE(header_text("=?UTF-8?B?SGFjaw==?=").starts_with("=?UTF-8?B?PT9"));
  // A long UTF-8 text: words of at most 75 characters, each on its own folded line, no
  // character split between two words.
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "M\xc3\xbcller ";
  std::string encoded = header_text(long_text);
  size_t start = 0;
  int words = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find("\r\n ", start);
    std::string word = encoded.substr(start, end - start);
    EXPECT_LE(word.size(), 75u);
    EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
    ++words;
    start = end == std::string::npos ? encoded.size() : end + 3;
  }
  EXPECT_GT(words, 5);
  EXPECT_EQ(encoded.find_first_of("\r\n") == std::string::npos, false);
  EXPECT_EQ(encoded.find("\r\n\r\n"), std::string::npos);
}

TEST(MailText, MachineTextBecomesUtf8WithoutControlBytes) {
  EXPECT_EQ(utf8_of_machine_text("M\x81ller\x0b\x7f", code_page_437), "M\xc3\xbcller  ");
}

TEST(NewCalls, IdentityAndMoment) {
  call_record first{
      .caller = "Anna", .call_date = "25.12.2026", .call_time = "09:00:00", .call_number = "0007"};
  call_record reused = first;
  reused.call_time = "10:30:00";
  call_record heard = first;
  heard.heard = !first.heard;
  EXPECT_NE(call_identity(first), call_identity(reused));
  EXPECT_EQ(call_identity(first), call_identity(heard));
  EXPECT_TRUE(call_moment("25.12.2026", "09:00"));
  EXPECT_FALSE(call_moment("2026-12-25", "09:00:00"));
  EXPECT_FALSE(call_moment("25.12.2026", "9 Uhr"));
}

TEST(NotifyState, KeepsAnyIdentityAndFallsBackToTheLastGoodCopy) {
  test::temp_dir dir;
  notify_state state;
  const std::string odd = std::string(
      "0007\x1f"
      "25.12.2026\x1f"
      "09:00\x1f"
      "a\\x41\r\n\0b",
      32);
  state.mark(odd, call_mark::sent);
  state.mark("0008\x1f\x1f\x1f", call_mark::seen);
  state.failing = handover_failure{1798189440, "sendmail exited 75"};
  const known_file file{{12345, 178, 1798189440, 999999999}, identity_hash(odd)};
  state.files["odd name \\ .idx"] = file;
  save_notify_state(dir.path(), state);
  loaded_state loaded = load_notify_state(dir.path());
  EXPECT_EQ(loaded.origin, state_origin::state_file);
  EXPECT_EQ(loaded.state.calls(), state.calls());
  ASSERT_EQ(loaded.state.files.size(), 1u);
  EXPECT_EQ(loaded.state.files.begin()->first, "odd name \\ .idx");
  EXPECT_EQ(loaded.state.files.begin()->second.signature, file.signature);
  EXPECT_EQ(loaded.state.files.begin()->second.identity_hash, file.identity_hash);
  ASSERT_TRUE(loaded.state.failing);
  EXPECT_EQ(loaded.state.failing->reason, "sendmail exited 75");

  // The next save keeps this one as the old file; a state file cut short reads as damaged.
  state.forget_if([&](const known_call& call) { return call.identity == odd; });
  save_notify_state(dir.path(), state);
  dir.write("amw_notify.dat", "amw_notify state 1\r\ncall sent 0009\r\n");
  loaded = load_notify_state(dir.path());
  EXPECT_EQ(loaded.origin, state_origin::last_good_copy);
  EXPECT_TRUE(loaded.state_file_damaged);
  EXPECT_TRUE(loaded.state.knows(odd));
  EXPECT_FALSE(read_handover_failure(dir.path())) << "the calls list reads the state file only";
}

}  // namespace
}  // namespace amw
