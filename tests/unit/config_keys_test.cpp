// config_keys_test.cpp: each kind of value of ansamatweb.cfg, read into its typed setting or
// refused with the line the program that uses the key answers with.
#include "config/config_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "notify/notify_settings.h"

namespace amw {
namespace {

using strings = std::vector<std::string>;

// Feeds the lines in order into one web_config, so a later line of a key meets whatever an earlier
// one left. The last argument is the directory that the row "ansamat_path=" expects back when its
// value is empty.
web_config read_lines(std::initializer_list<std::string_view> lines) {
  web_config settings;
  for (std::string_view line : lines) read_config_line(settings, line, "/from-ansamat/");
  return settings;
}

// Every row states two things: what the setting holds afterwards, and the refusal kept for its
// key. What a refused line leaves differs by key: session_timeout drops to 0,
// notify_command_timeout returns to 30 seconds, and notify_mail_to keeps its items. A number may
// have leading blanks, a sign or a '$' for hexadecimal ($258 is 2*256 + 5*16 + 8 = 600), but a
// trailing blank refuses it.
TEST(ConfigKeys, EachKindReadsItsValueOrLeavesTheDefaultAndSaysWhy) {
  using std::chrono::seconds;
  struct {
    std::string line;
    // Each row's lambda has a type of its own, so std::function gives them a common one. Their
    // auto& parameter becomes const web_config&, so a check cannot change the settings it looks
    // at.
    std::function<bool(const web_config&)> holds;
    std::string refusal;  // refusal_of the line's key; empty: accepted
  } cases[] = {
      // seconds: the whole numbers the session timeout was always read as; the rest is 0.
      {"session_timeout=600", [](auto& s) { return s.session_timeout == seconds(600); }, ""},
      {"session_timeout=  +600", [](auto& s) { return s.session_timeout == seconds(600); }, ""},
      {"session_timeout=$258", [](auto& s) { return s.session_timeout == seconds(600); }, ""},
      {"session_timeout=-5", [](auto& s) { return s.session_timeout == seconds(-5); }, ""},
      {"session_timeout=600 ", [](auto& s) { return s.session_timeout == seconds(0); },
       "session_timeout=600 : a time in seconds from -2147483647 to 2147483647"},
      {"session_timeout=$", [](auto& s) { return s.session_timeout == seconds(0); },
       "session_timeout=$: a time in seconds from -2147483647 to 2147483647"},
      {"session_timeout=2147483648", [](auto& s) { return s.session_timeout == seconds(0); },
       "session_timeout=2147483648: a time in seconds from -2147483647 to 2147483647"},
      {"notify_command_timeout=3600",
       [](auto& s) { return s.notify_command_timeout == seconds(3600); }, ""},
      {"notify_command_timeout=0", [](auto& s) { return s.notify_command_timeout == seconds(30); },
       "notify_command_timeout=0: a time in seconds from 1 to 3600"},
      {"notify_command_timeout=", [](auto& s) { return s.notify_command_timeout == seconds(30); },
       ""},
      // kibibytes
      {"notify_max_attachment=0", [](auto& s) { return s.notify_max_attachment_kib == 0; }, ""},
      {"notify_max_attachment=1048577", [](auto& s) { return s.notify_max_attachment_kib == 7000; },
       "notify_max_attachment=1048577: a size in KiB from 0 to 1048576"},
      // boolean: yes or no in any case; amw_log_settings keeps echoing on anything but no.
      {"amw_log_settings=No", [](auto& s) { return !s.amw_log_settings; }, ""},
      {"amw_log_settings=none", [](auto& s) { return s.amw_log_settings; },
       "amw_log_settings=none: the values are yes and no"},
      {"notify_no_message=yes", [](auto& s) { return s.notify_no_message; }, ""},
      {"notify_no_message=1", [](auto& s) { return !s.notify_no_message; },
       "notify_no_message=1: the values are yes and no"},
      // IP addresses: each in its one written form, an item that is none left out.
      {"trusted_proxy=10.0.0.1, [::1]:8080,proxy.example, ::ffff:10.0.0.2,",
       [](auto& s) {
         return s.trusted_proxy == strings{"10.0.0.1", "::1", "10.0.0.2"};
       },
       ""},
      // mail addresses: every item kept as written, the first that is none told.
      {"notify_mail_to=a@x.org, ,b@y.org",
       [](auto& s) {
         // The blank item between the two commas vanishes and is not refused.
         return s.notify_mail_to == strings{"a@x.org", "b@y.org"};
       },
       ""},
      {"notify_mail_to=a@x.org, -oQ/tmp/x, c",
       [](auto& s) {
         // The refusal does not empty the list: all three items stay. "c" has no '@' either, yet
         // only "-oQ/tmp/x", the first wrong one, is named.
         return s.notify_mail_to == strings{"a@x.org", "-oQ/tmp/x", "c"};
       },
       "notify_mail_to=a@x.org, -oQ/tmp/x, c: \"-oQ/tmp/x\" is not an address of the form "
       "local@domain"},
      {"notify_mail_from=Owner <o@x.org>", [](auto& s) { return s.notify_mail_from.empty(); },
       "notify_mail_from=Owner <o@x.org>: not an address of the form local@domain"},
      // command line: split once into its words.
      {"notify_command=apprise \"-t New call\" --body=%c",
       [](auto& s) { return s.notify_command.size() == 3; }, ""},
      {"notify_command=apprise %c", [](auto& s) { return s.notify_command.empty(); },
       "notify_command=apprise %c: a placeholder stands only after fixed text in its word "
       "(--body=%c), never at its start"},
      {"transcribe_command=amw_transcribe --x=%t",
       [](auto& s) { return s.transcribe_command.empty(); },
       "transcribe_command=amw_transcribe --x=%t: %t has no value here: the command is given the "
       "recording alone"},
      // a language code, an argument
      {"transcribe_language=", [](auto& s) { return s.transcribe_language == "de"; }, ""},
      {"transcribe_language=haw", [](auto& s) { return s.transcribe_language == "haw"; }, ""},
      {"transcribe_language=De", [](auto& s) { return s.transcribe_language == "de"; },
       "transcribe_language=De: a language code of two or three lower-case letters, such as de "
       "or en"},
      {"transcribe_model=/srv/models/whisper small",
       [](auto& s) { return s.transcribe_model == "/srv/models/whisper small"; }, ""},
      {"transcribe_model=-x", [](auto& s) { return s.transcribe_model.empty(); },
       "transcribe_model=-x: a folder or a model name, not beginning with '-', without control "
       "characters"},
      // choices
      {"notify_attach=none", [](auto& s) { return s.notify_attach == "none"; }, ""},
      {"notify_attach=MP3", [](auto& s) { return s.notify_attach.empty(); },
       "notify_attach=MP3: the forms are mp3, wav and none"},
      {"notify_kinds=voice, data",
       [](auto& s) {
         // The blank after the comma is not part of the item. The rows below mark the edges: a
         // lone comma gives an empty list, while an empty value keeps the default "recordings".
         // One unknown kind discards the whole line, so "voice,fax" does not leave "voice".
         return s.notify_kinds == strings{"voice", "data"};
       },
       ""},
      {"notify_kinds=,", [](auto& s) { return s.notify_kinds.empty(); }, ""},
      {"notify_kinds=", [](auto& s) { return s.notify_kinds == strings{"recordings"}; }, ""},
      {"notify_kinds=voice,fax", [](auto& s) { return s.notify_kinds == strings{"recordings"}; },
       "notify_kinds=voice,fax: the kinds are recordings, voice and data"},
      // text as written, an empty one too; an empty directory is none, the data directory's
      // ANSAMAT's.
      {"voice_call_pic=", [](auto& s) { return s.voice_call_pic.empty(); }, ""},
      {"trashcan_path=C:\\amw\\trash", [](auto& s) { return s.trashcan_path == "C:/amw/trash/"; },
       ""},
      {"ansamat_path=", [](auto& s) { return s.ansamat_path == "/from-ansamat/"; }, ""},
  };
  for (const auto& c : cases) {
    // Each row starts from fresh settings, so the defaults it expects are not touched by the rows
    // before it.
    web_config settings = read_lines({c.line});
    EXPECT_TRUE(c.holds(settings)) << c.line;
    // The key passed to refusal_of includes its '='. The first '=' ends it, so
    // "transcribe_command=amw_transcribe --x=%t" gives "transcribe_command=" although its value
    // holds another one.
    std::string key = c.line.substr(0, c.line.find('=') + 1);
    // A key without a refusal yields no value, which value_or turns into the empty text that
    // accepted rows carry.
    EXPECT_EQ(settings.refusal_of(key).value_or(""), c.refusal) << c.line;
  }
}

TEST(ConfigKeys, TheLastLineOfAKeyDecidesAloneWhetherItIsRefused) {
  // "gif" is refused first; the valid "wav" after it must both set the value and take the earlier
  // refusal away.
  web_config mended = read_lines({"notify_attach=gif", "notify_attach=wav"});
  EXPECT_EQ(mended.notify_attach, "wav");
  EXPECT_FALSE(mended.refusal_of("notify_attach="));
  web_config spoilt = read_lines({"notify_command_timeout=60", "notify_command_timeout=ten"});
  // The refused "ten" brings back the default of 30 seconds; the 60 from the valid line before it
  // does not survive.
  EXPECT_EQ(spoilt.notify_command_timeout, std::chrono::seconds(30));
  EXPECT_EQ(spoilt.refusal_of("notify_command_timeout="),
            "notify_command_timeout=ten: a time in seconds from 1 to 3600");
  // A line that only begins like a key is no line of it.
  web_config unknown = read_lines({"notify_attach_size=gif", "Notify_attach=gif"});
  // "gif" would be refused for notify_attach=, so an empty list shows that neither line was taken
  // for that key: the first has a longer name, the second differs in the case of one letter.
  EXPECT_TRUE(unknown.refusals.empty());
}

// amw_notify tells the first wrong line in the order it has always checked them, and what no
// single key can check.
TEST(NotifySettings, TheFirstWrongLineIsToldAsItAlwaysWas) {
  // Several rows hold more than one wrong line, written in another order than the one they are
  // checked in. So notify_mail_to is told before notify_no_message, notify_command before its
  // timeout, transcribe_timeout before transcribe_model, and notify_mail_from before notify_kinds.
  struct {
    // An initializer_list only points to its elements. They live as long as the cases array here,
    // but a copy of the list kept beyond it would dangle.
    std::initializer_list<std::string_view> lines;
    std::string told;  // empty: the settings stand
  } cases[] = {
      {{"notify_mail_to=owner@x.org"}, ""},
      {{"notify_no_message=maybe", "notify_mail_to=owner"},
       "notify_mail_to=owner: \"owner\" is not an address of the form local@domain"},
      {{"notify_command_timeout=0", "notify_command=run %"},
       "notify_command=run %: a '%' ends the line: write %% for a '%'"},
      {{"transcribe_language=DE"},
       "transcribe_language=DE: a language code of two or three lower-case letters, such as de "
       "or en"},
      {{"notify_mail_to=owner@x.org", "transcribe_model=-x", "transcribe_timeout=0"},
       "transcribe_timeout=0: a time in seconds from 1 to 3600"},
      {{"notify_mail_to= , "},
       "notify_mail_to= names no address and neither notify_command= nor transcribe_command= is "
       "set: nothing to tell the news to"},
      {{"notify_mail_to= , ", "transcribe_command=amw_transcribe"}, ""},
      {{"notify_command=apprise", "notify_kinds=fax", "notify_mail_from=me"},
       "notify_mail_from=me: not an address of the form local@domain"},
      {{"notify_mail_to=owner@x.org", "notify_attach=mp3"},
       "notify_attach=mp3: needs an encoder in mp3_encoder="},
      {{"notify_mail_to=owner@x.org", "notify_attach=mp3", "mp3_encoder=lame"}, ""},
      {{"notify_mail_to=owner@x.org", "notify_no_message=on", "notify_max_attachment=1e3"},
       "notify_max_attachment=1e3: a size in KiB from 0 to 1048576"},
  };
  for (const auto& c : cases) {
    web_config config = read_lines(c.lines);
    auto checked = notify_settings_from(config, "box.example.org");
    // The result holds either the settings or the text of the refusal. get_if gives null for the
    // settings, which the next line compares as the empty text.
    const std::string* told = std::get_if<std::string>(&checked);
    EXPECT_EQ(told ? *told : "", c.told) << *c.lines.begin();
  }
}

TEST(NotifySettings, TypedValuesBecomeTheServicesSettings) {
  web_config config =
      read_lines({"notify_mail_to=a@x.org,b@x.org", "notify_kinds=voice", "notify_attach=none",
                  "notify_max_attachment=$10", "notify_command_timeout=90", "notify_no_message=Yes",
                  "notify_sendmail=msmtp -t"});
  auto checked = notify_settings_from(config, "box.example.org");
  // This has to stop the test on a refusal, because std::get below would throw on the other
  // alternative.
  ASSERT_TRUE(std::holds_alternative<notify_settings>(checked));
  const notify_settings& settings = std::get<notify_settings>(checked);
  // The extra parentheses keep the macro from taking the comma inside the braces as the start of
  // another argument.
  EXPECT_EQ(settings.mail_to, (strings{"a@x.org", "b@x.org"}));
  // notify_kinds= replaces the default instead of adding to it: with "voice" alone, recordings are
  // no longer mailed.
  EXPECT_FALSE(settings.mail_recordings);
  EXPECT_TRUE(settings.mail_voice_calls);
  EXPECT_FALSE(settings.mail_data_calls);
  EXPECT_EQ(settings.attach, attachment_form::none);
  // "$10" is hexadecimal for 16, and the setting counts KiB while the service counts bytes: 16 *
  // 1024 = 16384.
  EXPECT_EQ(settings.max_attachment_bytes, 16u * 1024);
  EXPECT_EQ(settings.command_time_limit, std::chrono::seconds(90));
  EXPECT_TRUE(settings.mail_no_message);
  EXPECT_EQ(settings.sendmail, "msmtp -t");
  // Without the lines: the defaults amw_notify always had.
  auto plain = notify_settings_from(read_lines({"notify_mail_to=a@x.org"}), "box.example.org");
  const notify_settings& defaults = std::get<notify_settings>(plain);
  EXPECT_TRUE(defaults.mail_recordings && !defaults.mail_voice_calls);
  EXPECT_EQ(defaults.attach, attachment_form::wav);
  // The default of 7000 KiB goes through the same conversion, giving 7168000 bytes.
  EXPECT_EQ(defaults.max_attachment_bytes, 7000u * 1024);
  EXPECT_EQ(defaults.command_time_limit, std::chrono::seconds(30));
  EXPECT_EQ(defaults.sendmail, "/usr/sbin/sendmail -oi");
  // With no notify_mail_from= line, the sender is built from the host name passed to
  // notify_settings_from.
  EXPECT_EQ(defaults.mail_from, "amw_notify@box.example.org");
}

}  // namespace
}  // namespace amw
