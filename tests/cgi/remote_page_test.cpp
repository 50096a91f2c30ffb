// remote_page_test.cpp: the remote actions list of amw_remote, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

// Feeds a hand-written action table to amw_remote and compares the whole page and the logged
// messages with expected ones. The helpers build the expected page from a fixed top, one group of
// lines per row and the common closing lines. The table mixes ordinary entries with a comment, an
// empty line, a short line and characters that need escaping.
const std::string remote_actions =
    "# DTMF-Number|Action|Parameter|Mode|Level|Active\r\n"
    "*5|PlayNew| |0|0|1\r\n"
    "+1|c:\\ansamat\\bin\\relais.exe| |1|0|0\r\n"
    "*31#|Announce|c:\\wav\\urlaub.wav|1|0|1\r\n"
    "7|Empty||0|0|1\r\n"
    "55|Callback|0301|0|0|1|R\x81"
    "ckruf an Anna\r\n"
    "8|<Del> & \x84|'x'|0|0|x\r\n"
    "\r\n"
    " 00|Reset| |0|0|1\r\n"
    "9|short\r\n"
    "#21|PlayNew| |0|0|1\r\n";

// The number is passed twice because the link needs it percent-encoded: " 00" becomes "%2000",
// which is %20 followed by 00. The picture shows the present state, but its label names what a
// click does, so an active entry says "Switch off".
std::vector<std::string> row(const std::string& link_key, const std::string& number, bool active,
                             const std::string& action_cell) {
  return {
      "<tr align=center>",
      "<td><a href=\"/cgi-bin/amw_remote?skipstatus=" + link_key + "\"><img src=\"" +
          (active
               ? "/pic/amw_remote1.gif\" border=0 alt=\"Switch off\" title=\"Switch off\"></a></td>"
               : "/pic/amw_remote0.gif\" border=0 alt=\"Switch on\" title=\"Switch on\"></a></td>"),
      " <td>&nbsp;" + number + "&nbsp;</td>", action_cell, "</tr>"};
}

// Must match the program's output down to the attribute spelling, since the comparison is exact.
// Both tests use it, as the column heads appear even when the table is missing.
const std::string remote_list_top =
    page_start("Ansamat-(Web)-Remote-Action") +
    crlf_lines({"<br> <table width=50% align=center border=1 cellspacing=0 cellpading=0>",
                "<tr align=center><td></td><td role=columnheader>DTMF-Number</td>"
                "<td role=columnheader colrow=2>Action</td></tr>"});

std::string remote_list(const std::vector<std::vector<std::string>>& rows) {
  return list_page(remote_list_top, rows);
}

TEST(RemoteList, ShowsEveryActionWithItsParameterRule) {
  editor_data data({{"ansamat.act", remote_actions}});
  cgi_result result = data.run("amw_remote", "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output,
            remote_list({
                // A single space is no parameter...
                row("%2A5", "*5", true, " <td>&nbsp;PlayNew&nbsp;</td>"),
                // ...unless the action is a program path.
                row("%2B1", "+1", false, " <td>&nbsp;c:\\ansamat\\bin\\relais.exe  &nbsp;</td>"),
                row("%2A31%23", "*31#", true, " <td>&nbsp;Announce c:\\wav\\urlaub.wav&nbsp;</td>"),
                // An empty parameter is not the single space.
                row("7", "7", true, " <td>&nbsp;Empty &nbsp;</td>"),
                // Text after the flag is the machine's own: the entry is active.
                row("55", "55", true, " <td>&nbsp;Callback 0301&nbsp;</td>"),
                row("8", "8", false, " <td>&nbsp;&lt;Del&gt; &amp; &auml; &#39;x&#39;&nbsp;</td>"),
                row("%2000", " 00", true, " <td>&nbsp;Reset&nbsp;</td>"),
                row("9", "9", false, " <td>&nbsp; &nbsp;</td>"),
            }));
  // A single message also shows that the skipped and short lines are not logged as errors.
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Display remote control list."}));
}

TEST(RemoteList, MissingTableIsShownInPlaceOfTheRows) {
  editor_data data;
  cgi_result result = data.run("amw_remote", "");
  EXPECT_EQ(result.exit_code, 0);
  // The error text stands inside the table already opened, so the usual closing lines still
  // follow.
  EXPECT_EQ(result.output, remote_list_top + "<b>File ANSAMAT.ACT not found !</b>\r\n" + page_end);
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Display remote control list.",
                                                       "Error - Cant open ansamat.act !"}));
}

}  // namespace
}  // namespace amw::test
