// caller_rules_test.cpp: caller rules added, changed and deleted from the browser's forms,
// the refused forms, and who may change the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cgi/concurrent_run.h"
#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

// The table as the answering machine left it: mixed line ends, none after the last line.
const std::string original_table =
    "# caller rules\r\n"
    "0301111|Anna|*|0|*|*|1|*|*\n"
    "0302222|Bert|c:\\wav\\hallo.wav|1|30|2|0|*|0309\r\n"
    "0302222|Bert 2|*|*|*|*|1|*|*\r\n"
    " 0302222|Space|*|0|*|*|1|*|*\r\n"
    "0304444|J\x94rg|d:\\gone.wav|7|*|*|1|*|*";

// The table's lines as a rewrite gives them back, each ending with CR LF.
const std::vector<std::string> original_lines = {
    "# caller rules",
    "0301111|Anna|*|0|*|*|1|*|*",
    "0302222|Bert|c:\\wav\\hallo.wav|1|30|2|0|*|0309",
    "0302222|Bert 2|*|*|*|*|1|*|*",
    " 0302222|Space|*|0|*|*|1|*|*",
    "0304444|J\x94rg|d:\\gone.wav|7|*|*|1|*|*",
};

// Tests compare this with the whole output of an accepted change, so a page or message written
// beside the redirect fails them.
const std::string redirect = see_other("/cgi-bin/amw_caller");

// The editors' data directory with the caller rules, an older old file, and the two sound
// directories the form offers.
class caller_rules {
 public:
  // The old file starts with a text of its own, unlike the table. A test can then tell a request
  // that wrote, after which am-nam.old holds the original table, from one that left both files
  // alone.
  explicit caller_rules(const std::string& config_lines = editor_config_lines())
      : data({{"ansamat.nam", original_table}, {"am-nam.old", "an older table\r\n"}},
             "welcome_wav_path=" + welcome_dir() + "\r\nringing_wav_path=" + ringing_dir() + "\r\n",
             config_lines) {
    // The letter case matters: the stored rule of 0302222 names hallo.wav, which the form must
    // match to Hallo.WAV, while a posted "hallo.wav" must be refused because it is not spelled as
    // offered.
    sounds.write("welcome/Hallo.WAV", "RIFF");
    sounds.write("welcome/gruss.wav", "RIFF");
    sounds.write("ringing/Klingel.wav", "RIFF");
  }

  // The path ends with a slash because a rule stores this directory and the file name joined
  // without anything between them.
  std::string welcome_dir() const { return sounds.path() + "welcome/"; }
  std::string ringing_dir() const { return sounds.path() + "ringing/"; }

  // A posted form, as the browser sends it.
  cgi_result post(const std::string& body, std::map<std::string, std::string> environment = {}) {
    // The log goes before each request, so that messages() afterwards holds the lines of this
    // request alone. The result is ignored because there may be no log yet.
    std::remove((data.dir.path() + "ansamatweb.log").c_str());
    // Set after the caller's own entries, so a request made here cannot be pointed at another data
    // directory.
    environment["ANSAMAT"] = data.dir.path();
    return run_cgi({.program = "amw_caller", .environment = environment, .body = body});
  }

  std::string table() const { return data.dir.read("ansamat.nam"); }

  // Must stay declared before data: members are built in this order, and the initialiser of data
  // already calls welcome_dir() and ringing_dir(), which read the path of sounds.
  temp_dir sounds;
  editor_data data;
};

// The name is given in the bytes of the machine's code page, as the log holds it, not in the UTF-8
// of the form. A rule without a name is logged with empty quotes.
std::string quoted(const std::string& what, const std::string& name) {
  return what + " callerrules for \"" + name + "\".";
}

// A whole form body with the fields a case does not name as the empty form sends them.
std::string form_body(std::map<std::string, std::string> fields) {
  // An untouched form sends empty text or "Default". In the table an empty name stays empty, but
  // the other untouched fields become "*": number 0305 with name Neu is stored as
  // "0305|Neu|*|*|*|*|1|*|*". The 1 is the flag of an active rule, for which the form has no
  // field.
  std::map<std::string, std::string> sent = {
      {"savecaller", "add"},  {"number", ""},         {"name", ""},
      {"welcome", "Default"}, {"ringing", "Default"}, {"callb", ""},
      {"react", "Default"},   {"maxrec", ""},         {"adelay", ""},
  };
  // Values are taken over as they are, so a case must write them already encoded: "%2B4930" for
  // +4930, "Neu+Kunde" for a name with a space.
  for (const auto& [name, value] : fields) sent[name] = value;
  std::string body = "savecaller=" + sent["savecaller"];
  // The names are listed here because the map would give them in alphabetical order. A field
  // missing from this list is never sent, even when a case sets it.
  for (const char* name :
       {"number", "name", "welcome", "ringing", "callb", "react", "maxrec", "adelay"})
    body += std::string("&") + name + "=" + sent[name];
  return body;
}

// Each case posts one form to a fresh fixture and compares the redirect, the whole new table, the
// kept previous table and the log lines.
TEST(CallerRuleSave, AddsChangesInPlaceAndDeletesKeepingThePreviousTable) {
  // The sound directories differ from run to run: "<welcome>" and "<ringing>" stand for them.
  const std::string welcome = "<welcome>";
  const std::string ringing = "<ringing>";
  // Takes the lines by value, so original_lines stays whole for the other cases. An index outside
  // the table throws from at() instead of writing past the end.
  auto with = [](std::vector<std::string> lines, size_t at, const std::string& line) {
    lines.at(at) = line;
    return lines;
  };
  auto appended = [](std::vector<std::string> lines, const std::string& line) {
    lines.push_back(line);
    return lines;
  };
  // A stored rule has the order number, name, welcome sound, reaction, record time, answer delay,
  // active flag, ringing sound, callback number, which is not the order of the form. In the first
  // case "Busy" becomes 1, "0030" becomes 30 and the typed "Default" becomes "*", giving
  // "+4930|Neu Kunde|<welcome>gruss.wav|1|30|*|1|<ringing>Klingel.wav|*".
  struct {
    std::string what;
    std::string body;
    std::vector<std::string> table;
    std::vector<std::string> logged;
  } cases[] = {
      {"new number, sound files chosen",
       form_body({{"number", "%2B4930"},
                  {"name", "Neu+Kunde"},
                  {"welcome", "gruss.wav"},
                  {"ringing", "Klingel.wav"},
                  {"react", "Busy"},
                  {"maxrec", "0030"},
                  {"adelay", "Default"}}),
       appended(original_lines,
                "+4930|Neu Kunde|" + welcome + "gruss.wav|1|30|*|1|" + ringing + "Klingel.wav|*"),
       {quoted("Add", "Neu Kunde")}},
      // Typed text arrives in UTF-8 and is stored in the machine's code page.
      {"name in UTF-8",
       form_body({{"number", "0305"}, {"name", "M%C3%BCller+%C3%84"}}),
       appended(original_lines, "0305|M\x81ller \x8e|*|*|*|*|1|*|*"),
       {quoted("Add", "M\x81ller \x8e")}},
      {"every default; the DTMF signs of a number",
       form_body({{"number", "*5%23"}}),
       appended(original_lines, "*5#||*|*|*|*|1|*|*"),
       {quoted("Add", "")}},
      // The first line of the number, where it stands, keeping its flag; the second stays.
      {"change of an inactive rule",
       form_body({{"savecaller", "change"},
                  {"number", "0302222"},
                  {"name", "Bertram"},
                  {"welcome", "Hallo.WAV"},
                  {"callb", "0401"},
                  {"react", "Unavail."},
                  {"maxrec", "0"},
                  {"adelay", "9999"}}),
       with(original_lines, 2, "0302222|Bertram|" + welcome + "Hallo.WAV|3|0|9999|0|*|0401"),
       {quoted("Change", "Bertram")}},
      {"change of a number the table does not hold adds it",
       form_body({{"savecaller", "change"}, {"number", "0305"}, {"name", "Neu"}}),
       appended(original_lines, "0305|Neu|*|*|*|*|1|*|*"),
       {quoted("Add", "Neu")}},
      // 255 characters are a whole line still.
      {"longest line",
       form_body({{"number", "0309"}, {"callb", std::string(236, '1')}}),
       appended(original_lines, "0309||*|*|*|*|1|*|" + std::string(236, '1')),
       {quoted("Add", "")}},
      // Every line of the key goes; the line that begins with a space is no entry.
      {"delete",
       "removecaller=0302222",
       {original_lines[0], original_lines[1], original_lines[4], original_lines[5]},
       {quoted("Delete", "Bert"), quoted("Delete", "Bert 2")}},
      {"delete of a code-page name",
       "removecaller=0304444",
       {original_lines.begin(), original_lines.end() - 1},
       {quoted("Delete", "J\x94rg")}},
  };
  for (const auto& c : cases) {
    // Built anew for each case, since every case here writes the table and the next one expects
    // the original again.
    caller_rules rules;
    cgi_result result = rules.post(c.body);
    EXPECT_EQ(result.exit_code, 0) << c.what;
    EXPECT_EQ(result.output, redirect) << c.what;
    // The whole file is expected with CR LF, also after the lines the change did not touch: a
    // rewrite evens out the mixed line ends and ends the last line.
    std::string expected = crlf_lines(c.table);
    // The real directories are known only now that the fixture exists. One replacement for each
    // mark is enough, because a case changes or adds one line and names each directory at most
    // once in it.
    for (const auto& [mark, dir] :
         {std::pair(welcome, rules.welcome_dir()), std::pair(ringing, rules.ringing_dir())})
      if (size_t at = expected.find(mark); at != std::string::npos)
        expected.replace(at, mark.size(), dir);
    EXPECT_EQ(rules.table(), expected) << c.what;
    // Compared with the original text and its mixed line ends, so the previous table must be kept
    // byte for byte and not as a rewritten copy.
    EXPECT_EQ(rules.data.dir.read("am-nam.old"), original_table) << c.what;
    EXPECT_FALSE(rules.data.dir.exists("am-nam.new")) << c.what;
    // The list is compared in order and in full. The delete of 0302222 logs two lines, one for
    // each rule removed, though it is one request.
    EXPECT_EQ(rules.data.messages(), c.logged) << c.what;
  }
}

// The answer is the same redirect as for a real delete, so only the files can show that nothing
// was done.
TEST(CallerRuleSave, DeleteOfANumberWithoutRuleChangesNothing) {
  caller_rules rules;
  EXPECT_EQ(rules.post("removecaller=0309").output, redirect);
  // Even a rewrite with the same rules would fail here, because it would turn the mixed line ends
  // into CR LF.
  EXPECT_EQ(rules.table(), original_table);
  EXPECT_EQ(rules.data.dir.read("am-nam.old"), "an older table\r\n");
}

// The id of the form's field that a refusal's message names by its label.
std::string field_of_label(std::string_view message) {
  // std::less<> lets find take the string_view directly, without a std::string built for each
  // lookup.
  static const std::map<std::string, std::string, std::less<>> ids = {
      {"Phone number of caller", "number"}, {"Presented string", "name"},
      {"Welcome Soundfile", "welcome"},     {"Ringing Soundfile", "ringing"},
      {"Callback number", "callb"},         {"Reaction", "react"},
      {"Max Record Time", "maxrec"},        {"Answer Delay", "adelay"}};
  // The label is the text before the first colon: "Reaction: is not one of the reactions." gives
  // "react". The message must begin with a label of the map, as the result of find is used
  // directly, so a new form field needs its entry above first.
  return ids.find(message.substr(0, message.find(':')))->second;
}

// A refusal beside its field, as the form page writes it.
std::string refusal_markup(std::string_view field, std::string_view message) {
  std::string escaped;
  // Only quotes are escaped. The expected messages already hold character references such as
  // "&#8364;", and escaping their "&" as well would no longer match the page.
  for (char c : message) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
  return "<font id=\"" + std::string(field) + "-refusal\" class=\"refusal\" color=red><b>" +
         escaped + "</b></font>";
}

// The start of the tag of the form's field of the id, up to its closing '>'.
std::string field_tag(const std::string& page, const std::string& id) {
  // The space before and the quote after make this match the whole attribute: looking for "name"
  // does not stop at the id "name-refusal" of a message.
  const size_t start = page.find(" id=\"" + id + "\"");
  // An empty tag makes the caller's check for aria-invalid fail, so a missing field is reported as
  // a failed expectation.
  if (start == std::string::npos) return {};
  // The closing '>' is left out so that the caller can ask whether the tag ends with " autofocus".
  return page.substr(start, page.find('>', start) - start);
}

// Each case spoils one or more fields of a form that would otherwise be accepted. The answer must
// be the form again, with each message in the cell of its field, and the table, the old file and
// the log must show that nothing was saved.
TEST(CallerRuleSave, RefusedFormsAreShownAgainAndWriteNothing) {
  const std::string only_digits =
      "Phone number of caller: may hold only digits, \"+\", \"*\" and \"#\".";
  const std::string time_range = "must be Default or a number from 0 to 9999.";
  // The name of 237 characters is the shortest that fails: "0309|" has 5 characters and
  // "|*|*|*|*|1|*|*" has 14, so the line would have 5 + 237 + 14 = 256.
  struct {
    std::map<std::string, std::string> fields;
    std::vector<std::string> refusals;
    // The default is the number the loop below sends when a case names none; the two must be
    // changed together.
    std::string number_shown = "0309";  // the number field as the form is filled again
    std::string kept = "";              // more of the form filled again
  } cases[] = {
      {{{"name", "a%7Cb"}}, {"Presented string: may not hold \"|\"."}},
      {{{"name", "two%0D%0Alines"}}, {"Presented string: may not hold control characters."}},
      // The characters are named, and what was typed stays in the field.
      {{{"name", "5+%E2%82%AC+%E2%80%9E"}},
       {"Presented string: holds &#8364; &#8222;, which the answering machine cannot store."},
       "0309",
       "name=\"name\" size=25 maxlength=45 value=\"5 &#8364; &#8222;\""},
      {{{"name", "M%FCller"}}, {"Presented string: is not UTF-8 text."}},
      {{{"callb", "0401%09"}}, {"Callback number: may not hold control characters."}},
      {{{"callb", "0401%7C1"}}, {"Callback number: may not hold \"|\"."}},
      {{{"number", ""}}, {"Phone number of caller: may not be empty."}, ""},
      {{{"number", "%2321"}}, {"Phone number of caller: may not begin with \"#\"."}, "#21"},
      {{{"number", "030+111"}}, {only_digits}, "030 111"},
      {{{"number", "0301111x"}}, {only_digits}, "0301111x"},
      {{{"number", "0301111"}}, {"Phone number of caller: has a rule already."}, "0301111"},
      {{{"welcome", "..%2F..%2Fetc%2Fpasswd"}},
       {"Welcome Soundfile: is not one of the sound files offered."}},
      // The name differs in case; and a ringing sound is not a welcome sound.
      {{{"welcome", "hallo.wav"}}, {"Welcome Soundfile: is not one of the sound files offered."}},
      {{{"welcome", "Klingel.wav"}}, {"Welcome Soundfile: is not one of the sound files offered."}},
      {{{"ringing", "%2Ftmp%2Fx.wav"}},
       {"Ringing Soundfile: is not one of the sound files offered."}},
      {{{"react", "Unavailable"}}, {"Reaction: is not one of the reactions."}},
      {{{"react", "3"}}, {"Reaction: is not one of the reactions."}},
      {{{"maxrec", "10000"}}, {"Max Record Time: " + time_range}},
      {{{"maxrec", "-1"}}, {"Max Record Time: " + time_range}},
      {{{"adelay", "1e3"}}, {"Answer Delay: " + time_range}},
      {{{"adelay", "default"}}, {"Answer Delay: " + time_range}},
      {{{"name", std::string(237, 'x')}},
       {"Presented string: makes the rule longer than 255 characters."}},
      {{{"callb", std::string(300, '1')}},
       {"Callback number: makes the rule longer than 255 characters."}},
      // One message for each refused field, in the order of the form.
      {{{"number", "%231"}, {"react", "x"}, {"adelay", "abc"}, {"welcome", "x.wav"}},
       {"Phone number of caller: may not begin with \"#\".",
        "Welcome Soundfile: is not one of the sound files offered.",
        "Reaction: is not one of the reactions.", "Answer Delay: " + time_range},
       "#1"},
  };
  for (const auto& c : cases) {
    // No rule of the original table has this number, so a form that changes nothing else would be
    // accepted and each refusal comes from the fields the case names.
    std::map<std::string, std::string> fields = {{"number", "0309"}};
    for (const auto& [name, value] : c.fields) fields[name] = value;
    const std::string body = form_body(fields);
    caller_rules rules;
    cgi_result result = rules.post(body);
    // A refused form is an ordinary answer with a page, not a failure of the program.
    EXPECT_EQ(result.exit_code, 0) << body;
    EXPECT_TRUE(result.output.starts_with(page_start("Ansamat-(Web)-Caller-List", ""))) << body;
    // Each message stands beside its field, which is marked and tied to it; the first refused
    // field has the focus, and nothing stands above the form.
    EXPECT_NE(result.output.find("<p>\r\n\r\n<form method=post"), std::string::npos) << body;
    for (const std::string& refusal : c.refusals) {
      const std::string id = field_of_label(refusal);
      const std::string tag = field_tag(result.output, id);
      EXPECT_NE(tag.find(" aria-invalid=\"true\" aria-describedby=\"" + id + "-refusal\""),
                std::string::npos)
          << body << ": " << tag;
      // The addresses are compared to find the first element of the list itself. The expectation
      // works both ways: the first refused field must have the focus and the later ones must not,
      // so a case has to list its refusals in form order.
      EXPECT_EQ(tag.ends_with(" autofocus"), &refusal == &c.refusals.front())
          << body << ": " << tag;
      const size_t message = result.output.find(refusal_markup(id, refusal));
      // The message must come after the field's tag with no "</td>" between them, which means both
      // are in the same table cell.
      EXPECT_TRUE(message != std::string::npos && message > result.output.find(tag) &&
                  result.output.substr(result.output.find(tag), message - result.output.find(tag))
                          .find("</td>") == std::string::npos)
          << body << ": " << refusal << "\n"
          << result.output;
    }
    // The loop above proves that the expected fields are marked; this count proves that no other
    // field is.
    size_t marked = 0;
    for (size_t at = 0; (at = result.output.find("aria-invalid", at)) != std::string::npos; ++at)
      ++marked;
    EXPECT_EQ(marked, c.refusals.size()) << body;
    // The number field holds what was sent, and nothing more (its marks may follow).
    const std::string number_input =
        "name=\"number\" size=15 maxlength=20" +
        (c.number_shown.empty() ? std::string() : " value=\"" + c.number_shown + "\"");
    const size_t number_at = result.output.find(number_input);
    // ASSERT and not EXPECT, because the position is used in the next line and would be
    // meaningless if nothing was found.
    ASSERT_NE(number_at, std::string::npos) << body;
    // Two characters are enough to see what follows: ">" ends the tag, " a" begins aria-invalid or
    // autofocus. When an empty number is expected but the page fills one in, " v" of the value
    // attribute follows and the check fails.
    const std::string after_number = result.output.substr(number_at + number_input.size(), 2);
    EXPECT_TRUE(after_number.starts_with(">") || after_number == " a") << body;
    if (!c.kept.empty()) {
      EXPECT_NE(result.output.find(c.kept), std::string::npos) << body;
    }
    EXPECT_EQ(rules.table(), original_table) << body;
    EXPECT_EQ(rules.data.dir.read("am-nam.old"), "an older table\r\n") << body;
    EXPECT_FALSE(rules.data.dir.exists("am-nam.new")) << body;
    // Showing the form logs this one line; an "Add" line would mean that the rule was saved after
    // all.
    EXPECT_EQ(rules.data.messages(), (std::vector<std::string>{"Edit Caller."})) << body;
  }
}

// One fixture serves every case, since showing a form must not write. The check of the table at
// the end of each round guards that.
TEST(CallerRuleForm, IsFilledWithTheStoredRuleOrAsSent) {
  caller_rules rules;
  struct {
    std::string what;
    std::string query;  // a GET query, or a posted body when it begins with "savecaller="
    std::vector<std::string> lines;
  } cases[] = {
      {"stored rule: its sound found without regard to case, defaults empty",
       "changecaller=0302222",
       {"<input type=hidden name=\"savecaller\" value=\"change\">",
        "id=\"number\" type=text name=\"number\" size=15 maxlength=20 value=\"0302222\"></td></tr>",
        "type=text name=\"name\" size=25 maxlength=45 value=\"Bert\"></td></tr>",
        "  <option value=\"Hallo.WAV\" selected> hallo.wav",
        "  <option value=\"Klingel.wav\"> klingel.wav",
        "type=text name=\"callb\" size=15 maxlength=20 value=\"0309\"></td></tr>",
        "  <option selected> Busy",
        "type=text name=\"maxrec\" size=5 maxlength=5 value=\"30\"></td>",
        "type=text name=\"adelay\" size=5 maxlength=5 value=\"2\"></td></tr>"}},
      // A sound or reaction the form does not offer is shown as what it is, not as Default.
      {"stored rule with values the form does not offer",
       "changecaller=0304444",
       {"maxlength=45 value=\"J&#246;rg\"></td></tr>",
        "  <option value=\"gone.wav\" selected> gone.wav", "  <option selected> 7"}},
      {"no such rule: a new one of the number",
       "changecaller=%2B49",
       {"<input type=hidden name=\"savecaller\" value=\"add\">",
        "type=text name=\"number\" size=15 maxlength=20 value=\"+49\"></td></tr>"}},
      {"sent values escaped",
       form_body({{"number", "%231"},
                  {"name", "%3Cb%3E%22A%22+%26"},
                  {"welcome", "gruss.wav"},
                  {"react", "Refuse"},
                  {"maxrec", "12"}}),
       {"maxlength=45 value=\"&lt;b&gt;&quot;A&quot; &amp;\"></td></tr>",
        "  <option value=\"gruss.wav\" selected> gruss.wav", "  <option selected> Refuse",
        "type=text name=\"maxrec\" size=5 maxlength=5 value=\"12\"></td>"}},
  };
  for (const auto& c : cases) {
    // The posted case uses number "%231", that is "#1", which is refused. Only a refused form
    // comes back filled with what was sent; an accepted one would answer with the redirect.
    cgi_result result = c.query.starts_with("savecaller=") ? rules.post(c.query)
                                                           : rules.data.run("amw_caller", c.query);
    // The line end is part of the search, so each expected text must reach the end of its line in
    // the page, while it may begin anywhere in it.
    for (const std::string& line : c.lines)
      EXPECT_NE(result.output.find(line + "\r\n"), std::string::npos)
          << c.what << ": " << line << "\n"
          << result.output;
    EXPECT_EQ(rules.table(), original_table) << c.what;
  }
}

// The link with "deletecaller" only asks. The rule goes when the form on that page posts
// "removecaller", so following a link can never delete.
TEST(CallerRuleDelete, AsksFirst) {
  caller_rules rules;
  cgi_result result = rules.data.run("amw_caller", "deletecaller=0304444");
  // The whole page is compared, including that the focus is on No, so that pressing Enter at once
  // does not delete. The stored byte 0x94 of the name appears as "&ouml;".
  EXPECT_EQ(
      result.output,
      page_start("Ansamat-(Web)-Caller-List", "") +
          crlf_lines({"<center><h1>Delete caller</h1></center>", "<p>",
                      "<center>Delete the rule for <b>0304444</b> &quot;J&ouml;rg&quot;?"
                      "</center>",
                      "<p class=\"lasting\" align=center><b>This cannot be undone.</b></p>", "<p>",
                      "<form method=post action=\"/cgi-bin/amw_caller\" "
                      "accept-charset=\"utf-8\">",
                      "<input type=hidden name=\"removecaller\" value=\"0304444\">",
                      "<center><a class=\"answer\" href=\"/cgi-bin/amw_caller\" "
                      "autofocus>No</a> &nbsp; <input class=\"answer deletes\" type=submit "
                      "value=\"Yes, delete\"></center>",
                      "</form>", "</main>", "</body></html>"}));
  EXPECT_EQ(rules.data.messages(), (std::vector<std::string>{"Delete Caller."}));
  // A number without a rule: the list, where it is not either.
  EXPECT_TRUE(
      is_list_page(caller_editor, rules.data.run("amw_caller", "deletecaller=0309").output));
  // Checked after both requests, the one for a rule that exists and the one for a number without a
  // rule.
  EXPECT_EQ(rules.table(), original_table);
  EXPECT_FALSE(rules.data.dir.exists("am-nam.new"));
}

TEST(CallerRuleSave, OnlyTheOwnersPostedFormsChangeTheTable) {
  // A form that is accepted from the owner, so that in the cases below only the way it is sent or
  // the client can be the reason for refusing it.
  const std::string save = form_body({{"number", "0309"}});
  // With an account configured, a request that brings no session gets the login page and is not
  // carried out.
  const std::string account =
      editor_addresses() + "amw_user=owner\r\namw_password=secret\r\nsession_timeout=600\r\n";
  const std::string limited =
      editor_addresses() + "free_access_for_ip=192.168.1.20\r\nlimit_for_ip=1\r\n";
  // An output_start of "list" is a mark for the caller list page; other values are the literal
  // beginning of the output. An empty logged list means that the log is not compared, not that it
  // must be empty.
  struct {
    std::string what;
    std::string config;
    std::string query;
    std::string body;
    // The two cross-site cases reach the refusal by different headers: one says "cross-site"
    // itself, the other has a Referer whose host, elsewhere.example, differs from the Host
    // amw.local.
    std::map<std::string, std::string> environment;
    std::string output_start;
    std::vector<std::string> logged;
  } cases[] = {
      {"cross-site save",
       editor_config_lines(),
       "",
       save,
       {{"HTTP_SEC_FETCH_SITE", "cross-site"}},
       "list",
       {"Refused cross-site request: save_caller_rule", "Display caller list."}},
      {"cross-site delete",
       editor_config_lines(),
       "",
       "removecaller=0301111",
       {{"HTTP_HOST", "amw.local"}, {"HTTP_REFERER", "http://elsewhere.example/"}},
       "list",
       {"Refused cross-site request: delete_caller_rule", "Display caller list."}},
      {"save as a link", editor_config_lines(), save, "", {}, "list", {"Display caller list."}},
      {"delete as a link",
       editor_config_lines(),
       "removecaller=0301111",
       "",
       {},
       "list",
       {"Display caller list."}},
      {"no session",
       account,
       "",
       save,
       {},
       html_header + "<head>\r\n <meta name=\"viewport\" "
                     "content=\"width=device-width, initial-scale=1\">\r\n <title>AnsaMatWeb - "
                     "Security Check",
       {}},
      {"limited client", limited, "", "removecaller=0301111", {}, html_header, {}},
  };
  for (const auto& c : cases) {
    caller_rules rules(c.config);
    std::map<std::string, std::string> environment = c.environment;
    environment["ANSAMAT"] = rules.data.dir.path();
    std::remove((rules.data.dir.path() + "ansamatweb.log").c_str());
    // The program is called directly because post() sends no query, which the cases that try a
    // save or delete as a link need.
    cgi_result result = run_cgi(
        {.program = "amw_caller", .query = c.query, .environment = environment, .body = c.body});
    EXPECT_EQ(result.exit_code, 0) << c.what;
    if (c.output_start == "list") {
      EXPECT_TRUE(is_list_page(caller_editor, result.output)) << c.what << "\n" << result.output;
    } else {
      EXPECT_TRUE(result.output.starts_with(c.output_start)) << c.what << "\n" << result.output;
    }
    if (!c.logged.empty()) {
      EXPECT_EQ(rules.data.messages(), c.logged) << c.what;
    }
    // This is the check that counts for the limited client, whose case tests only the header of
    // the page.
    EXPECT_EQ(rules.table(), original_table) << c.what;
    EXPECT_EQ(rules.data.dir.read("am-nam.old"), "an older table\r\n") << c.what;
  }
}

// Half of the writers switch rules on and off while the other half add rules, all on one table. If
// two requests read the same table and both wrote it back, one change would be lost and the checks
// at the end would miss a line or find a wrong flag.
TEST(CallerRuleSave, SavesAndTogglesAtOnceLoseNothing) {
  // Must stay at one digit, as must the highest round: the numbers added are "0399", writer and
  // round joined, and writer 1 in round 11 would give the same number as writer 11 in round 1.
  constexpr int writers = 8;
  constexpr int rounds = 10;
  caller_rules rules;
  const std::string file = rules.data.dir.path() + "ansamat.nam";
  // The comment line comes first so that a reader can recognise the start of a whole file. The
  // even writers 0, 2, 4 and 6 each get a rule of their own, so no writer disturbs the flag
  // another one counts on.
  std::vector<std::string> lines = {"# the caller rules"};
  for (int k = 0; k < writers; k += 2)
    lines.push_back("03000" + std::to_string(k) + "|Toggled|*|0|*|*|1|*|*");
  // Replaces the fixture's table, whose last line has no line end and would fail the test for a
  // whole file before the first write.
  write_file(file, crlf_lines(lines));
  // The number a saving writer adds in a round.
  auto added_number = [](int k, int i) { return "0399" + std::to_string(k) + std::to_string(i); };

  concurrent_outcome outcome = run_while_reading({
      .writers = writers,
      .rounds = rounds,
      .request =
          [&](int k, int i) {
            // Only describes the call. rules.post() would not do here, as it runs the program
            // itself and removes the log that all writers share.
            cgi_call call{.program = "amw_caller",
                          .environment = {{"ANSAMAT", rules.data.dir.path()}}};
            if (k % 2 == 0) {
              call.query = "skipstatus=03000" + std::to_string(k);
            } else {
              call.body = form_body({{"number", added_number(k, i)}, {"name", "Added"}});
            }
            return call;
          },
      .page_ok =
          [](const std::string& output) {
            // Either answer is right: the redirect after a change or the list itself. An error
            // page or a cut-off answer counts against the writer.
            return output == redirect || is_list_page(caller_editor, output);
          },
      .watched_file = file,
      .is_whole =
          [&](const std::string& content) {
            return content.starts_with(lines.front()) && content.ends_with("\r\n");
          },
  });
  // A reader may see the table before or after a change, but at no moment a missing or
  // half-written file.
  EXPECT_EQ(outcome.absent, 0) << "of " << outcome.reads << " reads";
  EXPECT_EQ(outcome.partial, 0) << "of " << outcome.reads << " reads";
  EXPECT_EQ(outcome.failed_writers, 0);

  // Every toggle saw the one before it (an even number gives each flag back) and every save
  // is there once.
  const std::string table = rules.table();
  // Starts at 1 because the search needs a line end before the line, which the first line of the
  // file does not have.
  for (size_t n = 1; n < lines.size(); ++n)
    EXPECT_NE(table.find("\r\n" + lines[n] + "\r\n"), std::string::npos) << lines[n];
  for (int k = 1; k < writers; k += 2)
    for (int i = 0; i < rounds; ++i)
      EXPECT_NE(table.find("\r\n" + added_number(k, i) + "|Added|*|*|*|*|1|*|*\r\n"),
                std::string::npos)
          << added_number(k, i);
  // Finding each line does not rule out doubled ones; the number of line ends does. There are 5
  // lines at the start and 8 / 2 * 10 = 40 added, so 45 in all.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'),
            static_cast<long>(lines.size()) + writers / 2 * rounds);
}

}  // namespace
}  // namespace amw::test
