// ports_page_test.cpp: the ports list of amw_ports, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

// The table behind the first test, one port a line with fields split by "|". Beside plain rows it
// holds the awkward ones: lines ending in a bare LF, an empty line, a number with a leading space,
// and a line starting with "#" that has all its fields. Only six of these lines become rows: the
// "#" lines and the empty one show nothing. A hex escape takes in every hex digit after it, so
// \x81 may not be followed directly by a letter from a to f.
const std::string port_rules =
    "# own number|Name|Welcome|Reaction|MaxRecTime|AnswerDelay|Active|Ringing|CallBack\r\n"
    "4930123401|B\x81ro|c:\\ansamat\\wav\\BUERO.WAV|0|180|3|1|C:\\ANSAMAT\\WAV\\Klingel.wav|*\r\n"
    "4930123402|Privat & Co|*|1|*|0|0|*|0401112200\r\n"
    "4930123403|Fax|*|2|*|*|1|*|*\r\n"
    "4930123404|Weg|*|3|*|*|0|*|*\n"
    "\n"
    "4930123405|Allgemein|allgem.wav|*|*|*|1|*|*\r\n"
    " 4930123499|Alt|*|2|*|*|0|*|*\r\n"
    "#21|Kommentar|*|0|*|*|1|*|*\r\n";

// What "*" in the table turns into, in each column but Reaction. A 0 is a value of its own and not
// a default: AnswerDelay 0 is shown as a bold 0.
const std::string default_cell = " <td align=center><font size=2>Default</font></td>";

// The first three cells of a row: switch, number and name. Both texts go in unchanged, so the
// caller passes the name already escaped ("Privat &amp; Co"). The number also goes unchanged into
// the link, so one that needs encoding there, such as " 4930123499" with its %20, has to be
// written out by hand.
std::vector<std::string> head_cells(const std::string& number, const std::string& name,
                                    bool active) {
  // The picture shows the present state while its text names what a click does: an active port has
  // amw_port1.gif and "Switch off".
  if (active)
    return {"<td><a href=\"/cgi-bin/amw_ports?skipstatus=" + number +
                "\"><img src=\"/pic/amw_port1.gif\" border=0 alt=\"Switch off\" title=\"Switch "
                "off\"></a></td>",
            " <td>&nbsp;" + number + "&nbsp;</td>", " <td>&nbsp;" + name + "&nbsp;</td>"};
  return {"<td><a href=\"/cgi-bin/amw_ports?skipstatus=" + number +
              "\"><img src=\"/pic/amw_port0.gif\" border=0 alt=\"Switch on\" title=\"Switch "
              "on\"></a></td>",
          " <td>&nbsp;<font size=2>" + number + "</font>&nbsp;</td>",
          " <td>&nbsp;<font size=2>" + name + "</font>&nbsp;</td>"};
}

std::string reaction_cell(const std::string& text) {
  return " <td align=center><font size=2>" + text + "</font></td>";
}

// Three head cells and up to six others make the nine columns. The others stand in page order, not
// table order: Reaction, Welcome, Ringing, MaxRecTime, AnswerDelay, CallBack. Active has no cell
// here, as it selects the form of the head.
std::vector<std::string> row(const std::vector<std::string>& head,
                             const std::vector<std::string>& rest) {
  return nine_field_row("<tr align=center>", head, rest);
}

std::string ports_list(const std::vector<std::vector<std::string>>& rows) {
  return list_page(page_start("Ansamat-(Web)-Ports") + crlf_lines(nine_field_heads), rows);
}

TEST(PortsList, ShowsEveryPortWithItsCellRules) {
  editor_data data({{"ansamat.prt", port_rules}});
  cgi_result result = data.run("amw_ports", "");
  EXPECT_EQ(result.exit_code, 0);
  // The page is compared whole, so a changed space or an extra row fails too. Sound files lose
  // their directory and are put in lower case: c:\ansamat\wav\BUERO.WAV is expected as buero.wav.
  EXPECT_EQ(result.output,
            ports_list({
                // "Normal" in plain type, the other reactions in bold.
                row(head_cells("4930123401", "B&uuml;ro", true),
                    {reaction_cell("Normal"),
                     " <td align=center>&nbsp;<font size=2><b>buero.wav</b></font></td>",
                     " <td align=center>&nbsp;<font size=2><b>klingel.wav</b></font></td>",
                     " <td align=center><font size=2><b>180</b></font></td>",
                     " <td align=center><font size=2><b>3</b></font></td>", default_cell}),
                row(head_cells("4930123402", "Privat &amp; Co", false),
                    {reaction_cell("<b>Busy</b>"), default_cell, default_cell, default_cell,
                     " <td align=center><font size=2><b>0</b></font></td>",
                     " <td align=center><font size=2>0401112200</b></font></td>"}),
                row(head_cells("4930123403", "Fax", true),
                    {reaction_cell("<b>Refuse</b>"), default_cell, default_cell, default_cell,
                     default_cell, default_cell}),
                row(head_cells("4930123404", "Weg", false),
                    {reaction_cell("<b>Unavailable</b>"), default_cell, default_cell, default_cell,
                     default_cell, default_cell}),
                // A port knows no default reaction: no cell, the Welcome moves under Reaction.
                row(head_cells("4930123405", "Allgemein", true),
                    {" <td align=center>&nbsp;<font size=2><b>allgem.wav</b></font></td>",
                     default_cell, default_cell, default_cell, default_cell}),
                row({"<td><a href=\"/cgi-bin/amw_ports?skipstatus=%204930123499\"><img "
                     "src=\"/pic/amw_port0.gif\" border=0 alt=\"Switch on\" title=\"Switch "
                     "on\"></a></td>",
                     " <td>&nbsp;<font size=2> 4930123499</font>&nbsp;</td>",
                     " <td>&nbsp;<font size=2>Alt</font>&nbsp;</td>"},
                    {reaction_cell("<b>Refuse</b>"), default_cell, default_cell, default_cell,
                     default_cell, default_cell}),
            }));
  // The log holds this one entry, so the skipped lines of the table are not reported as errors.
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Display ports list."}));
}

TEST(PortsList, MissingTableIsShownInPlaceOfTheRows) {
  editor_data data;
  cgi_result result = data.run("amw_ports", "");
  EXPECT_EQ(result.exit_code, 0);
  // The message follows the column heads directly, outside any row, so the page is put together
  // here without ports_list.
  EXPECT_EQ(result.output, page_start("Ansamat-(Web)-Ports") + crlf_lines(nine_field_heads) +
                               "<b>File ANSAMAT.PRT not found !</b>\r\n" + page_end);
  // The display entry comes first because it is logged even when the table then cannot be opened.
  EXPECT_EQ(data.messages(),
            (std::vector<std::string>{"Display ports list.", "Error - Cant open ansamat.prt !"}));
}

}  // namespace
}  // namespace amw::test
