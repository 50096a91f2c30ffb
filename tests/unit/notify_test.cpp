// notify_test.cpp: the pieces of amw_notify that decide what a mail says and what is new.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "config/value_kinds.h"
#include "machine/call_identity.h"
#include "machine/call_link_id.h"
#include "machine/notify_state.h"
#include "notify/mail_text.h"
#include "notify/new_calls.h"
#include "notify/notify_settings.h"
#include "notify/state_upgrade.h"

namespace amw {
namespace {

// Pins down how address checks, header encoding, body text, call identity and the saved state
// treat odd input. The first four tests call functions on values in memory. The last test works in
// a temporary directory, and its order matters: the first save writes the complete state, the
// second pushes it into the old file, and only then is the state file overwritten with a cut one.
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
    config.notify_mail_to = {"owner@example.org"};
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
  // Each round adds 8 bytes, as the umlaut takes two, so the text has 320. A 75 character word has
  // 12 of frame, which leaves 60 of base64 or 45 bytes: at least 8 words are needed.
  for (int i = 0; i < 40; ++i) long_text += "M\xc3\xbcller ";
  std::string encoded = header_text(long_text);
  size_t start = 0;
  int words = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find("\r\n ", start);
    // For the last word end is npos; npos - start still exceeds what is left, so substr takes the
    // rest.
    std::string word = encoded.substr(start, end - start);
    EXPECT_LE(word.size(), 75u);
    EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
    ++words;
    start = end == std::string::npos ? encoded.size() : end + 3;
  }
  EXPECT_GT(words, 5);
  EXPECT_EQ(encoded.find_first_of("\r\n") == std::string::npos, false);
  // An empty line would end the mail's header and turn what follows into body.
  EXPECT_EQ(encoded.find("\r\n\r\n"), std::string::npos);
}

TEST(MailText, MachineTextBecomesUtf8WithoutControlBytes) {
  // Both control bytes become a space each, hence the two at the end.
  EXPECT_EQ(utf8_of_machine_text("M\x81ller\x0b\x7f", code_page_437), "M\xc3\xbcller  ");
}

// Two index records (with their files' names and recordings' sizes) are one call or two.
TEST(CallIdentity, TellsCallsApartAndKeepsOneCallOne) {
  const call_record anna{
      .caller = "Anna", .call_date = "25.12.2026", .call_time = "09:00", .call_number = "0007"};
  auto with = [&](auto change) {
    call_record record = anna;
    change(record);
    return record;
  };
  struct {
    const char* what;
    call_record first, second;
    std::string first_name, second_name;
    std::optional<std::uint64_t> first_size, second_size;
    bool same;
  } cases[] = {
      {"the number reused by the same caller in the same minute", anna, anna, "CALL0007.IDX",
       "CALL0007.IDX", 48044, 96044, false},
      {"the number reused at another time", anna,
       with([](call_record& r) { r.call_time = "10:30"; }), "CALL0007.IDX", "CALL0007.IDX",
       std::nullopt, std::nullopt, false},
      {"two calls without a four-digit number", with([](call_record& r) { r.call_number = ""; }),
       with([](call_record& r) { r.call_number = ""; }), "CALL.IDX", "CALL_2.IDX", std::nullopt,
       std::nullopt, false},
      {"a recording of 0 bytes is not none", anna, anna, "CALL0007.IDX", "CALL0007.IDX", 0,
       std::nullopt, false},
      {"the heard flag changed", anna, with([](call_record& r) { r.heard = !r.heard; }),
       "CALL0007.IDX", "CALL0007.IDX", 48044, 48044, true},
      {"the index file's name in another case (restored from a copy)", anna, anna, "CALL0007.IDX",
       "call0007.idx", 48044, 48044, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(call_identity(c.first, c.first_name, c.first_size) ==
                  call_identity(c.second, c.second_name, c.second_size),
              c.same)
        << c.what;
}

TEST(CallIdentity, RecordingSizeAndLinkId) {
  test::temp_dir dir;
  dir.write("CALL0007.WAV", std::string(1234, 'x'));
  call_record recorded{.rec_time = "6", .call_number = "0007"};
  EXPECT_EQ(recording_size(dir.path(), recorded), 1234u);
  call_record missing{.rec_time = "6", .call_number = "0008"};
  EXPECT_EQ(recording_size(dir.path(), missing), std::nullopt);
  call_record without{.rec_time = "0", .call_number = "0007"};
  EXPECT_EQ(recording_size(dir.path(), without), std::nullopt) << "no recording time";
  // The first 16 digits of SHA-256("abc").
  EXPECT_EQ(call_link_id("abc"), "ba7816bf8f01cfea");
}

TEST(NewCalls, CallMoment) {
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
  state.mark(odd, call_mark::sent, 1798189440);
  state.mark("0008\x1f\x1f\x1f\x1f", call_mark::seen, 0);
  state.failing = handover_failure{1798189440, "sendmail exited 75"};
  state.recent_mails = {1798189440, 1798189441, 1798189441};
  const known_file file{{12345, 178, 1798189440, 999999999}, identity_hash(odd)};
  state.files.insert_or_assign("odd name \\ .idx", file);
  save_notify_state(dir.path(), state);
  loaded_state loaded = load_notify_state(dir.path());
  EXPECT_EQ(loaded.origin, state_origin::state_file);
  EXPECT_EQ(loaded.state.calls(), state.calls());
  ASSERT_EQ(loaded.state.files.size(), 1u);
  const known_file* cached = loaded.state.files.find("odd name \\ .idx");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->signature, file.signature);
  EXPECT_EQ(cached->identity_hash, file.identity_hash);
  ASSERT_TRUE(loaded.state.failing);
  EXPECT_EQ(loaded.state.failing->reason, "sendmail exited 75");
  EXPECT_EQ(loaded.state.recent_mails, state.recent_mails) << "the rate limit's count";

  // The next save keeps this one as the old file; a state file cut short reads as damaged.
  state.forget_if([&](const marked_call& call) { return state.identity(call) == odd; });
  save_notify_state(dir.path(), state);
  dir.write("amw_notify.dat", "amw_notify state 2\r\ncall sent 0 0009\r\n");
  loaded = load_notify_state(dir.path());
  EXPECT_EQ(loaded.origin, state_origin::last_good_copy);
  EXPECT_TRUE(loaded.state_file_damaged);
  EXPECT_TRUE(loaded.state.knows(odd));
  EXPECT_FALSE(read_handover_failure(dir.path())) << "the calls list reads the state file only";
}

// The numbers of a file line are read by hand where they are plain digits few enough, by
// from_chars otherwise: a state file reads as it did, damaged where it was.
TEST(NotifyState, FileLineNumbersReadAsBefore) {
  struct {
    const char* numbers;
    bool whole;
    index_signature signature;
    std::uint64_t hash;
  } cases[] = {
      {"9987172 67 1799115986 985234364 24781908e5fd1976",
       true,
       {9987172, 67, 1799115986, 985234364},
       0x24781908e5fd1976u},
      {"0 0 0 0 1", true, {0, 0, 0, 0}, 1},
      {"123456789012345678 1 2 3 ABCDEF", true, {123456789012345678u, 1, 2, 3}, 0xabcdefu},
      {"18446744073709551615 -1 -2 3 ffffffffffffffff",
       true,
       {18446744073709551615u, -1, -2, 3},
       0xffffffffffffffffu},
      {"18446744073709551616 1 2 3 4", false, {}, 0},
      {"1 2 3 4 10000000000000000", false, {}, 0},
      {"1 2 3 4 +5", false, {}, 0},
      {"1 2x 3 4 5", false, {}, 0},
      {"1  2 3 4 5", false, {}, 0},
      {"1 2 3 4", false, {}, 0},
  };
  for (const auto& c : cases) {
    test::temp_dir dir;
    dir.write("amw_notify.dat", std::string("amw_notify state 2\r\nfile ") + c.numbers +
                                    " CALL0001.IDX\r\nend 0\r\n");
    loaded_state loaded = load_notify_state(dir.path());
    ASSERT_EQ(loaded.origin == state_origin::state_file, c.whole) << c.numbers;
    if (!c.whole) continue;
    const known_file* cached = loaded.state.files.find("CALL0001.IDX");
    ASSERT_TRUE(cached) << c.numbers;
    EXPECT_EQ(cached->signature, c.signature) << c.numbers;
    EXPECT_EQ(cached->identity_hash, c.hash) << c.numbers;
  }
}

// A check meets the names in the listing's order, which is not always the cache's (another case
// sorts otherwise): every cached name is found in any order, names new to the check go in at
// their places, and those not met are dropped; after the check, and the next, every lookup finds
// its entry again.
TEST(NotifyState, TheCacheOfIndexFilesFindsNamesInAnyOrder) {
  auto name_of = [](int number) {
    char name[16];
    std::snprintf(name, sizeof name, "CALL%04d.IDX", number);
    return std::string(name);
  };
  auto file_of = [](int number, int version) {
    return known_file{{static_cast<std::uint64_t>(number), version, 0, 0},
                      static_cast<std::uint64_t>(number) + 1};
  };
  index_file_cache cache;
  for (int number = 0; number < 600; number += 2)
    cache.insert_or_assign(name_of(number), file_of(number, 0));
  std::vector<int> listed;
  for (int number = 0; number < 600; ++number)
    if (number % 6 != 4) listed.push_back(number);  // a third of the cached ones gone
  std::shuffle(listed.begin(), listed.end(), std::mt19937(3));
  cache.begin_check();
  for (int number : listed) {
    const known_file* cached = cache.find(name_of(number));
    ASSERT_EQ(cached != nullptr, number % 2 == 0) << number;
    if (!cached) {
      cache.insert_or_assign(name_of(number), file_of(number, 0));  // new
    } else if (number % 10 == 0) {
      EXPECT_EQ(*cached, file_of(number, 0));
      cache.insert_or_assign(name_of(number), file_of(number, 1));  // changed
    } else {
      cache.keep_found();
    }
  }
  cache.insert_or_assign("call0001b.idx", file_of(1, 2));  // sorts after every upper-case name
  EXPECT_EQ(cache.end_check(), 100u) << "the cached names not listed";

  std::vector<std::string> names;
  cache.for_each([&](std::string_view name, const known_file&) { names.emplace_back(name); });
  ASSERT_EQ(names.size(), listed.size() + 1);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "in the state file's order";
  for (int number : listed) {
    const known_file* cached = cache.find(name_of(number));
    ASSERT_TRUE(cached) << number;
    EXPECT_EQ(*cached, file_of(number, number % 10 == 0 ? 1 : 0)) << number;
  }
  ASSERT_TRUE(cache.find("call0001b.idx"));
  EXPECT_EQ(*cache.find("call0001b.idx"), file_of(1, 2));
  EXPECT_FALSE(cache.find(name_of(4)));

  cache.begin_check();
  for (int number : listed)
    if (cache.find(name_of(number))) cache.keep_found();
  EXPECT_EQ(cache.end_check(), 1u) << "only the name not listed again";
  EXPECT_EQ(cache.size(), listed.size());
}

// The calls are kept as their lines hold them: saved again, every call line comes back byte for
// byte, one escaped otherwise than the program escapes (\x41 for 'A') and the lines across the
// reader's block edges too; each identity is known and reads back unescaped. A line whose escape
// is broken still makes the file damaged.
TEST(NotifyState, KeepsEveryCallLineByteForByte) {
  test::temp_dir dir;
  std::string calls, expected_last;
  const size_t count = 2000;  // some 120 KB: lines across the reader's 64 KiB block
  for (size_t i = 0; i < count; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%04zu", i);
    calls += std::string("call ") + (i % 3 == 0 ? "sent " : "seen ") + "1798189440 " + number +
             "\\x1f25.12.2026\\x1f09:00:00\\x1fAnna \\\\ M\\x81ller\\x1f" +
             (i % 2 == 0 ? "48044" : "") + "\r\n";
  }
  calls += "call unsent 7 0007\\x1f\\x1f\\x1fB\\x41rt\\x1F12\r\n";
  dir.write("amw_notify.dat",
            "amw_notify state 2\r\n" + calls + "end " + std::to_string(count + 1) + "\r\n");
  loaded_state loaded = load_notify_state(dir.path());
  ASSERT_EQ(loaded.origin, state_origin::state_file);
  EXPECT_TRUE(
      loaded.state.knows("0007\x1f\x1f\x1f"
                         "BArt\x1f"
                         "12"));
  EXPECT_TRUE(
      loaded.state.knows("1999\x1f"
                         "25.12.2026\x1f"
                         "09:00:00\x1f"
                         "Anna \\ M\x81ller\x1f"));
  EXPECT_FALSE(loaded.state.knows("1999"));
  const std::vector<known_call> unescaped = loaded.state.calls();
  ASSERT_EQ(unescaped.size(), count + 1);
  EXPECT_EQ(unescaped.back(), (known_call{"0007\x1f\x1f\x1f"
                                          "BArt\x1f"
                                          "12",
                                          call_mark::unsent, 7}));
  save_notify_state(dir.path(), loaded.state);
  const std::string saved = dir.read("amw_notify.dat");
  EXPECT_EQ(saved.substr(0, saved.find("end ")), "amw_notify state 2\r\n" + calls);

  for (const char* damaged : {"call seen 1 a\\q\r\n", "call seen 1 ab\\x1\r\n"}) {
    dir.write("amw_notify.dat", std::string("amw_notify state 2\r\n") + damaged + "end 1\r\n");
    loaded = load_notify_state(dir.path());
    EXPECT_TRUE(loaded.state_file_damaged) << damaged;
    EXPECT_EQ(loaded.origin, state_origin::last_good_copy) << damaged;
  }
}

// A state of the version before: every call on disk keeps its mark (two that shared one identity
// both), an attempt goes on under the new identity, a new call stays new, a call gone keeps its
// line.
TEST(NotifyState, OlderVersionKeepsEveryMarkUnderTheNewIdentities) {
  test::temp_dir dir;
  const test::index_fields anna{
      .caller = "Anna", .date = "25.12.2026", .rec_time = "6", .number = "0007"};
  const test::index_fields bob{.caller = "Bob", .date = "25.12.2026", .number = "X"};
  test::index_fields tried = anna, added = anna;
  tried.number = "0009";
  added.number = "0010";
  dir.write("CALL0007.IDX", test::index_file(anna));
  dir.write("CALL0007.WAV", std::string(100, 'x'));
  dir.write("A.IDX", test::index_file(bob));  // line 6 names no four-digit number
  dir.write("B.IDX", test::index_file(bob));
  dir.write("CALL0009.IDX", test::index_file(tried));
  dir.write("CALL0010.IDX", test::index_file(added));
  auto older = [&](const test::index_fields& fields) {
    return older_call_identity(*read_call_record(dir.path() + "CALL" + fields.number + ".IDX"));
  };
  const std::string bobs =
      "\x1f"
      "25.12.2026\x1f"
      "09:05:41\x1f"
      "Bob";
  const std::string gone =
      "0011\x1f"
      "25.12.2026\x1f"
      "09:05:41\x1f"
      "Carl";
  dir.write("amw_notify.dat", "amw_notify state 1\r\ncall sent " + older(anna) + "\r\ncall seen " +
                                  bobs + "\r\ncall sent " + gone + "\r\ntry 2 1798189440 0 0 : " +
                                  older(tried) + "\r\nfile 1 2 3 4 5 CALL0007.IDX\r\nend 3\r\n");
  loaded_state loaded = load_notify_state(dir.path());
  ASSERT_EQ(loaded.origin, state_origin::state_file);
  ASSERT_TRUE(loaded.older_identities);
  EXPECT_TRUE(loaded.state.files.empty()) << "the cache holds older identities' hashes";
  notify_state& state = loaded.state;
  EXPECT_EQ(take_older_identities(state, dir.path()), 3u);

  auto identity_of = [&](const std::string& name) {
    call_record record = *read_call_record(dir.path() + name);
    return call_identity(record, name, recording_size(dir.path(), record));
  };
  auto mark_of = [&](const std::string& identity) -> std::optional<call_mark> {
    for (const known_call& call : state.calls())
      if (call.identity == identity) return call.mark;
    return std::nullopt;
  };
  EXPECT_EQ(mark_of(identity_of("CALL0007.IDX")), call_mark::sent);
  EXPECT_EQ(mark_of(identity_of("A.IDX")), call_mark::seen);
  EXPECT_EQ(mark_of(identity_of("B.IDX")), call_mark::seen);
  EXPECT_EQ(mark_of(gone), call_mark::sent) << "a call not on disk keeps its line";
  EXPECT_FALSE(state.knows(identity_of("CALL0009.IDX")));
  ASSERT_TRUE(state.attempts.contains(identity_of("CALL0009.IDX")));
  EXPECT_EQ(state.attempts[identity_of("CALL0009.IDX")].attempts, 2);
  EXPECT_FALSE(state.knows(identity_of("CALL0010.IDX"))) << "a new call stays new";
  EXPECT_FALSE(state.knows(older(anna))) << "replaced, not kept twice";

  // Saved, it reads back in the new version as it is.
  save_notify_state(dir.path(), state);
  loaded = load_notify_state(dir.path());
  EXPECT_FALSE(loaded.older_identities);
  EXPECT_EQ(loaded.state.calls(), state.calls());
}

// A file's time a minute ago, so that its signature may be cached and it counts as settled.
void set_file_time(const std::string& path, std::time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A check reads the state file's signatures without a rebuild and reads no index that kept its
// signature (CALL0001 holds another call now behind its old size, time and inode, and is still
// taken for the one marked); it notices an index changed, one new, one removed, and one replaced
// by a file of the same size and time under another inode. The file lines of an older save are in
// no order; they are read all the same and written back sorted by name.
TEST(NewCalls, ReadsOnlyTheIndexFilesThatChanged) {
  test::temp_dir dir;
  const std::time_t minute_ago = std::time(nullptr) - 60;
  auto write_index = [&](const std::string& number, const std::string& caller) {
    const std::string name = "CALL" + number + ".IDX";
    dir.write(name, test::index_file({.caller = caller, .number = number}));
    set_file_time(dir.path() + name, minute_ago);
  };
  for (const char* number : {"0001", "0002", "0003", "0004"}) write_index(number, "Anna");
  notify_state state;
  std::vector<std::uint64_t> present;
  std::vector<new_call> first = index_watch(dir.path()).scan(state, present);
  ASSERT_EQ(first.size(), 4u);
  // Marked as the notifier does, the cache's lines in reverse order as an older save left them.
  for (const new_call& call : first) state.mark(call.identity, call_mark::seen, minute_ago);
  std::string lines;
  for (auto call = first.rbegin(); call != first.rend(); ++call) {
    notify_state one;
    one.files.insert_or_assign(call->index_name, call->file);
    save_notify_state(dir.path(), one);
    const std::string saved = dir.read("amw_notify.dat");
    const size_t at = saved.find("file ");
    lines += saved.substr(at, saved.find("end ") - at);
  }
  save_notify_state(dir.path(), state);
  std::string text = dir.read("amw_notify.dat");
  text.insert(text.find("end "), lines);
  dir.write("amw_notify.dat", text);
  loaded_state loaded = load_notify_state(dir.path());
  ASSERT_EQ(loaded.origin, state_origin::state_file);
  ASSERT_EQ(loaded.state.files.size(), 4u);

  struct stat before;
  ASSERT_EQ(::stat((dir.path() + "CALL0001.IDX").c_str(), &before), 0);
  write_index("0001", "Bert");  // in place: the same inode and size
  write_index("0002", "Carla");
  ASSERT_EQ(::unlink((dir.path() + "CALL0003.IDX").c_str()), 0);
  write_index("0005", "Dora");
  dir.write("replacement", test::index_file({.caller = "Emil", .number = "0004"}));
  set_file_time(dir.path() + "replacement", minute_ago);
  ASSERT_EQ(::rename((dir.path() + "replacement").c_str(), (dir.path() + "CALL0004.IDX").c_str()),
            0);
  struct stat after;
  ASSERT_EQ(::stat((dir.path() + "CALL0001.IDX").c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);

  std::vector<new_call> found = index_watch(dir.path()).scan(loaded.state, present);
  std::vector<std::string> callers;
  for (const new_call& call : found) callers.push_back(call.record.caller);
  EXPECT_EQ(callers, (std::vector<std::string>{"Carla", "Emil", "Dora"}));
  EXPECT_EQ(present.size(), 4u) << "the removed call is not present";
  EXPECT_TRUE(loaded.state.files_changed);

  save_notify_state(dir.path(), loaded.state);
  text = dir.read("amw_notify.dat");
  EXPECT_LT(text.find("CALL0001.IDX"), text.find("CALL0004.IDX")) << "sorted by name";
  EXPECT_EQ(text.find("CALL0003.IDX"), std::string::npos) << "gone from the cache";
}

// The new calls of a large set come back in name order, without regard to case, however the
// directory lists them.
TEST(NewCalls, NewCallsComeInNameOrder) {
  test::temp_dir dir;
  const std::time_t minute_ago = std::time(nullptr) - 60;
  std::vector<std::string> expected;
  for (int number = 1; number <= 300; ++number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", number);
    const std::string name = std::string(number % 7 == 0 ? "call" : "CALL") + digits + ".IDX";
    dir.write(name, test::index_file({.caller = "Anna", .number = digits}));
    set_file_time(dir.path() + name, minute_ago);
    expected.push_back(name);
  }
  notify_state state;
  std::vector<std::uint64_t> present;
  std::vector<std::string> names;
  for (const new_call& call : index_watch(dir.path()).scan(state, present))
    names.push_back(call.index_name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(present.size(), expected.size());
}

}  // namespace
}  // namespace amw
