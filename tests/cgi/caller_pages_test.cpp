// caller_pages_test.cpp: the caller list and the caller form of amw_caller, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

// Every kind of line the caller rules hold.
const std::string caller_rules =
    "# Number|Name|Welcome|Reaction|MaxRecTime|AnswerDelay|Active|Ringing|CallBack\r\n"
    "\r\n"
    "0301111|Anna M\x81ller|C:\\SOUNDS\\Hallo.WAV|0|120|2|1|c:\\ansamat\\wav\\Klingel.wav|*\r\n"
    "0302222|J\x94rg|*|*|*|*|1|*|*\n"
    "0303333|Busy Bee|hallo*.wav|1|30|*|0|*|0401112200\r"
    "0304444|Refuser|d:Gruss.WAV|2|*|0|x|*|*\r\n"
    "0305555|Unavailable|*|3|*|*||*|*\r\n"
    "0306666|Reaction 4|Welcome.wav|4|*|*|1|*|*\r\n"
    "0307777|No reaction|Welcome.wav||*|*|0|*|*\r\n"
    "123|Max|x\r\n"
    " 0800111|Space first|*|0|*|*|1|*|*\r\n"
    "+4930|<b>\"Tom\" & 'Jerry'</b>|*|0|<1>|&2|1|*|+49 30|more|bars\r\n"
    "*5&x|Star|*|0|*|*|1|*|*\r\n"
    "no separator at all\r\n"
    "#0190123456|Gesperrt|*|2|*|*|1|*|*\r\n";

// The picture shows the state and its texts name what a click does, so an active entry gets
// amw_caller1.gif with "Switch off". The link is the same in both states. The cell comes as a
// vector of one so that head_cells can append to it.
std::vector<std::string> switch_cell(const std::string& link_key, bool active) {
  return {active ? "<td><a href=\"/cgi-bin/amw_caller?skipstatus=" + link_key +
                       "\"><img src=\"/pic/amw_caller1.gif\" border=0 alt=\"Switch off\" "
                       "title=\"Switch off\"></a></td>"
                 : "<td><a href=\"/cgi-bin/amw_caller?skipstatus=" + link_key +
                       "\"><img src=\"/pic/amw_caller0.gif\" border=0 alt=\"Switch on\" "
                       "title=\"Switch on\"></a></td>"};
}

// The first three cells: switch, Number and Name, as the page shows an (in)active entry.
std::vector<std::string> head_cells(const std::string& link_key, const std::string& number,
                                    const std::string& name, bool active) {
  // Nothing is escaped here: link_key must arrive percent-encoded, number and name as HTML. The
  // entry +4930 therefore passes "%2B4930" for the links and "+4930" for the cell.
  std::vector<std::string> cells = switch_cell(link_key, active);
  if (active) {
    cells.push_back(" <td>&nbsp;" + number + "&nbsp;</td>");
    cells.push_back(" <td>&nbsp;" + name + "</td>");
  } else {
    // An inactive entry differs from an active one only in the switch cell and in the smaller font
    // of these two cells; the cells after them look the same in both states.
    cells.push_back(" <td>&nbsp;<font size=2>" + number + "&nbsp;</font></td>");
    cells.push_back(" <td>&nbsp;<font size=2>" + name + "</font></td>");
  }
  return cells;
}

// Shown for a field that is exactly "*", whichever column it stands in.
const std::string default_cell = " <td align=center><font size=2>Default</font></td>";
// The Reaction cell for the value 0. The values 1, 2 and 3 give Busy, Refuse and Unavailable,
// which the big list test writes out in place.
const std::string normal_cell = " <td align=center><font size=2><b>Normal</b></font></td>";
// Expects the name as the page shows it, in lower case and without drive or directory:
// C:\SOUNDS\Hallo.WAV is passed as "hallo.wav". An empty field still gives this cell, with nothing
// between the bold tags, and not the default one.
std::string sound_cell(const std::string& file) {
  return " <td align=center>&nbsp;<font size=2><b>" + file + "</b></font></td>";
}
// Serves both MaxRecTime and AnswerDelay. A value of "0" is shown as 0; only "*" turns into the
// default cell.
std::string time_cell(const std::string& value) {
  return " <td align=center><font size=2><b>" + value + "</b></font></td>";
}
std::string callback_cell(const std::string& value) {
  return " <td align=center><font size=2>" + value + "</b></font></td>";
}

// The last cell: the links that change and delete the entry.
std::string action_cell(const std::string& link_key) {
  return " <td><font size=2><a href=\"/cgi-bin/amw_caller?changecaller=" + link_key +
         "\">Edit</a> &nbsp;<a href=\"/cgi-bin/amw_caller?deletecaller=" + link_key +
         "\">Delete</a></font></td>";
}

// The cells in rest follow the page's columns, not the order of the fields in the table: Reaction,
// Welcome, Ringing, MaxRecTime, AnswerDelay, CallBack. The Active field has no cell of its own, as
// it only decides how the head cells look. rest is taken by value because the action cell is
// appended to it.
std::vector<std::string> row(const std::string& link_key, const std::vector<std::string>& head,
                             std::vector<std::string> rest) {
  rest.push_back(action_cell(link_key));
  return nine_field_row("<tr>", head, rest);
}

// Everything the page prints before the first row. It is kept apart from caller_list because a
// missing table gives the same top followed by an error line.
std::string caller_list_top() {
  return page_start("Ansamat-(Web)-Caller-List") +
         crlf_lines({"<a href=\"/cgi-bin/amw_caller?editcaller=0\">New Caller</a>", "<p>"}) +
         crlf_lines(nine_field_heads);
}

std::string caller_list(const std::vector<std::vector<std::string>>& rows) {
  return list_page(caller_list_top(), rows);
}

// One row is expected for each line of caller_rules that is neither blank nor starts with '#', in
// the order of the table. The lines there end in CR LF, LF alone or CR alone, and each ending must
// separate entries. The bytes \x81 and \x94 must come out as &uuml; and &ouml;.
TEST(CallerList, ShowsEveryEntryWithItsCellRules) {
  editor_data data({{"ansamat.nam", caller_rules}});
  cgi_result result = data.run("amw_caller", "");
  EXPECT_EQ(result.exit_code, 0);
  // A count of 6 fits an entry whose Reaction is "*" along with its other fields, as with 0302222.
  const auto all_default = [](int count) { return std::vector<std::string>(count, default_cell); };
  // An entry has six cells after its head, or five when its Reaction is empty or unknown, such as
  // 4. For "123|Max|x" the first two fields are Number and Name and the last one is the CallBack,
  // so Reaction and Active are empty: the row is inactive and has two empty sound cells, two empty
  // time cells and then x.
  EXPECT_EQ(
      result.output,
      caller_list({
          row("0301111", head_cells("0301111", "0301111", "Anna M&uuml;ller", true),
              {normal_cell, sound_cell("hallo.wav"), sound_cell("klingel.wav"), time_cell("120"),
               time_cell("2"), default_cell}),
          row("0302222", head_cells("0302222", "0302222", "J&ouml;rg", true), all_default(6)),
          // An asterisk among other characters is not the default.
          row("0303333", head_cells("0303333", "0303333", "Busy Bee", false),
              {" <td align=center><font size=2><b>Busy</b></font></td>", sound_cell("hallo*.wav"),
               default_cell, time_cell("30"), default_cell, callback_cell("0401112200")}),
          // Any flag other than "1" is inactive; a drive without backslash still goes.
          row("0304444", head_cells("0304444", "0304444", "Refuser", false),
              {" <td align=center><font size=2><b>Refuse</b></font></td>", sound_cell("gruss.wav"),
               default_cell, default_cell, time_cell("0"), default_cell}),
          row("0305555", head_cells("0305555", "0305555", "Unavailable", false),
              {" <td align=center><font size=2><b>Unavailable</b></font></td>", default_cell,
               default_cell, default_cell, default_cell, default_cell}),
          // No Reaction cell: the Welcome cell stands under the Reaction head.
          row("0306666", head_cells("0306666", "0306666", "Reaction 4", true),
              {sound_cell("welcome.wav"), default_cell, default_cell, default_cell, default_cell}),
          row("0307777", head_cells("0307777", "0307777", "No reaction", false),
              {sound_cell("welcome.wav"), default_cell, default_cell, default_cell, default_cell}),
          // The missing middle fields are empty, the rest is the CallBack.
          row("123", head_cells("123", "123", "Max", false),
              {sound_cell(""), sound_cell(""), time_cell(""), time_cell(""), callback_cell("x")}),
          row("%200800111", head_cells("%200800111", " 0800111", "Space first", true),
              {normal_cell, default_cell, default_cell, default_cell, default_cell, default_cell}),
          // Values are escaped; the key travels percent-encoded.
          row("%2B4930",
              head_cells("%2B4930", "+4930",
                         "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;", true),
              {normal_cell, default_cell, default_cell, time_cell("&lt;1&gt;"), time_cell("&amp;2"),
               callback_cell("+49 30|more|bars")}),
          row("%2A5%26x", head_cells("%2A5%26x", "*5&amp;x", "Star", true),
              {normal_cell, default_cell, default_cell, default_cell, default_cell, default_cell}),
          // No separator: an empty key, every field empty but the last.
          row("", head_cells("", "", "", false),
              {sound_cell(""), sound_cell(""), time_cell(""), time_cell(""),
               callback_cell("no separator at all")}),
      }));
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Display caller list."}));
}

// The third line would be a complete active entry without its '#', so this also shows that a
// commented-out entry gives no row.
TEST(CallerList, OnlyCommentsGiveTheHeadsAlone) {
  editor_data data({{"ansamat.nam", "# nothing\r\n\r\n#1|x|*|*|*|*|1|*|*\r\n"}});
  EXPECT_EQ(data.run("amw_caller", "").output, caller_list({}));
}

TEST(CallerList, MissingTableIsShownInPlaceOfTheRows) {
  // Built without files, so there is no ansamat.nam to open.
  editor_data data;
  cgi_result result = data.run("amw_caller", "");
  EXPECT_EQ(result.exit_code, 0);
  // The heads are already out when the table turns out to be missing, so the error line stands
  // where the rows would and the page is still closed properly. The exit code stays 0.
  EXPECT_EQ(result.output,
            caller_list_top() + "<b>File ANSAMAT.NAM not found !</b>\r\n" + page_end);
  // The order matters: the page is announced first, and the failure to open the table is logged
  // after it.
  EXPECT_EQ(data.messages(),
            (std::vector<std::string>{"Display caller list.", "Error - Cant open ansamat.nam !"}));
}

TEST(CallerList, TableIsFoundWhateverTheCaseOfItsName) {
  // The other tests store the table in lower case. On a file system that tells case apart, opening
  // that one spelling would miss this file.
  editor_data data({{"ANSAMAT.NAM", "1|One|*|*|*|*|1|*|*\r\n"}});
  EXPECT_EQ(data.run("amw_caller", "").output,
            caller_list({row("1", head_cells("1", "1", "One", true),
                             std::vector<std::string>(6, default_cell))}));
}

// A rule saved from the form stores the configured directory, which here has slashes.
TEST(CallerList, SoundPathWithSlashesShowsItsFileName) {
  // The file name starts after the last separator of either kind, even when a path mixes them:
  // C:/x\Ring.wav gives ring.wav. The first path is the Welcome field, the second the Ringing
  // field.
  editor_data data({{"ansamat.nam", "1|One|/var/sounds/Hallo.WAV|*|*|*|1|C:/x\\Ring.wav|*\r\n"}});
  EXPECT_EQ(data.run("amw_caller", "").output,
            caller_list({row("1", head_cells("1", "1", "One", true),
                             {default_cell, sound_cell("hallo.wav"), sound_cell("ring.wav"),
                              default_cell, default_cell, default_cell})}));
}

// A sound file offered: the name it is sent by, and the name shown.
struct offered_sound {
  // Keeps the case the file has on disk, since this is what the form sends back. It is already
  // escaped for the attribute, as in "A&amp;B.wav".
  std::string value;
  // The same name in lower case, escaped as well.
  std::string shown;
};

std::string sound_option(const offered_sound& sound) {
  return "  <option value=\"" + sound.value + "\"> " + sound.shown;
}

// Builds the whole page of an empty form. Only the two sound lists vary, and their options must be
// given in the order the page prints them.
std::string caller_form(const std::vector<offered_sound>& welcome,
                        const std::vector<offered_sound>& ringing) {
  std::vector<std::string> lines = {
      "<center><h1>Edit caller</h1></center>",
      "<p>",
      "",
      "<form method=post action=\"/cgi-bin/amw_caller\" accept-charset=\"utf-8\">",
      "<input type=hidden name=\"savecaller\" value=\"add\">",
      "<table align=center cellspacing=10>",
      "<tr><td><label for=\"number\">Phone number of caller:</label></td><td><input "
      "id=\"number\" type=text name=\"number\" size=15 maxlength=20></td></tr>",
      "<tr><td><label for=\"name\">Presented string:</label></td><td><input id=\"name\" "
      "type=text name=\"name\" size=25 maxlength=45></td></tr>",
      "<tr><td>&nbsp;</td></tr>",
      "<tr><td><label for=\"welcome\">Welcome Soundfile:</label></td><td><font size=2><select "
      "id=\"welcome\" name=\"welcome\">",
      "  <option> Default",
  };
  for (const offered_sound& sound : welcome) lines.push_back(sound_option(sound));
  lines.push_back("</select></font></td></tr>");
  lines.push_back(
      "<tr><td><label for=\"ringing\">Ringing Soundfile:</label></td><td><font size=2><select "
      "id=\"ringing\" name=\"ringing\">");
  // This option has no value attribute, so a browser sends its text, Default, as the field's
  // value.
  lines.push_back("  <option> Default");
  for (const offered_sound& sound : ringing) lines.push_back(sound_option(sound));
  // The part after the sound lists is fixed. The list's word Unavailable is shortened to
  // "Unavail." here, so the two pages cannot share one set of names.
  const std::vector<std::string> rest = {
      "</select></font></td></tr>",
      "<tr><td><label for=\"callb\">Callback number:</label></td><td><input id=\"callb\" "
      "type=text name=\"callb\" size=15 maxlength=20></td></tr>",
      "</table><p><table align=center cellpadding=10 border=0>",
      "<tr><td><label for=\"react\">Reaction:</label></td>       <td>",
      "<select id=\"react\" name=\"react\" size=1>",
      "  <option> Default",
      "  <option> Normal",
      "  <option> Busy",
      "  <option> Refuse",
      "  <option> Unavail.",
      "  </select></td>",
      "    <td><label for=\"maxrec\">Max Record Time:</label></td><td><input id=\"maxrec\" "
      "type=text name=\"maxrec\" size=5 maxlength=5></td>",
      "    <td><label for=\"adelay\">Answer Delay:</label></td>   <td><input id=\"adelay\" "
      "type=text name=\"adelay\" size=5 maxlength=5></td></tr>",
      "</table>",
      "<center><input type=submit value=\"Save\"></center>",
      "</form>",
      "</main>",
      "</body></html>",
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  return page_start("Ansamat-(Web)-Caller-List", "") + crlf_lines(lines);
}

// Three of the six files are offered. readme.txt is no wave file, .hidden.wav starts with a dot,
// and folder.wav is a directory despite its name, so neither it nor the file inside is listed.
TEST(CallerForm, OffersTheWaveFilesOfBothSoundDirectories) {
  temp_dir sounds;
  sounds.write("welcome/Hallo.WAV", "RIFF");
  sounds.write("welcome/b.wav", "RIFF");
  sounds.write("welcome/A&B.wav", "RIFF");
  sounds.write("welcome/readme.txt", "text");
  sounds.write("welcome/.hidden.wav", "RIFF");
  sounds.write("welcome/folder.wav/inside.wav", "RIFF");
  // The welcome directory is written as the machine's configuration has it, with
  // backslashes; the ringing directory does not exist.
  std::string welcome = sounds.path() + "welcome\\";
  // Turns the slashes of the temporary path round too, so that no forward slash is left and the
  // program has to convert the whole path to find the directory.
  for (char& c : welcome)
    if (c == '/') c = '\\';
  editor_data data(
      {}, "welcome_wav_path=" + welcome + "\r\nringing_wav_path=" + sounds.path() + "ringing/\r\n");
  // The names are sorted without regard to case: b.wav comes before Hallo.WAV, while plain byte
  // order would put the capital H first. The missing ringing directory leaves that list with
  // Default alone and causes no error.
  const std::string expected = caller_form(
      {{"A&amp;B.wav", "a&amp;b.wav"}, {"b.wav", "b.wav"}, {"Hallo.WAV", "hallo.wav"}}, {});
  // The value after editcaller= makes no difference: 12 opens the same empty form as 0 or nothing.
  // There is no ansamat.nam here either, so the form does not depend on the table.
  for (std::string query : {"editcaller=0", "editcaller=12", "editcaller="}) {
    cgi_result result = data.run("amw_caller", query);
    EXPECT_EQ(result.exit_code, 0) << query;
    EXPECT_EQ(result.output, expected) << query;
    // One message after each of the three runs on the same data shows that messages do not pile up
    // from run to run.
    EXPECT_EQ(data.messages(), (std::vector<std::string>{"Edit Caller."})) << query;
  }
}

// The fields of a form of old by GET: none is read, not even "name=" as a login.
TEST(CallerForm, SubmittedFormGetsTheListAndChangesNothing) {
  const std::string table = "1|One|*|*|*|*|1|*|*\r\n";
  editor_data data({{"ansamat.nam", table}});
  // The query carries the form's fields but neither editcaller nor savecaller, so the program
  // falls back to the list.
  cgi_result result =
      data.run("amw_caller", "number=0301&name=Neu&callb=&react=Default&maxrec=&adelay=");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(is_list_page(caller_editor, result.output)) << result.output;
  // The table must be unchanged byte for byte, and no am-nam.old may appear beside it.
  EXPECT_EQ(data.dir.read("ansamat.nam"), table);
  EXPECT_FALSE(data.dir.exists("am-nam.old"));
}

}  // namespace
}  // namespace amw::test
