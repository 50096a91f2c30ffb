// rule_tables.cpp: the machine's three rule tables and its own configuration file.
//
// Tables are pipe separated, one entry a line, CR LF line ends. A line beginning with '#'
// is a comment; one line in each table begins with a space, which the machine keeps but
// the front end must not switch.
#include "rule_tables.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string_view>

#include "calendar.h"
#include "output_file.h"

namespace amw::simulate {

namespace {

// Joins fields with '|'.
std::string entry(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (const std::string_view& field : fields) {
    // Comparing addresses finds the first field even when it is empty, so each later field gets
    // its separator and the columns stay in place.
    if (&field != fields.begin()) line += '|';
    line += field;
  }
  return line;
}

// Shared by write_table, which counts, and active_port_names, which reads, so both agree on what
// an entry is.
bool is_entry(std::string_view line) { return !line.empty() && line[0] != '#' && line[0] != ' '; }

// Writes the lines to dir/name and counts the entry lines among them.
int write_table(const std::string& dir, std::string_view name,
                const std::vector<std::string>& lines) {
  output_file file(join_path(dir, name));
  int entries = 0;
  for (const std::string& line : lines) {
    file.line(line);
    entries += is_entry(line);
  }
  file.close();
  return entries;
}

}  // namespace

// Takes names and numbers from the same constants that known_callers lists, so a name recorded in
// a call has a matching rule. Returns 9: comments, the blank line and the line with the leading
// space are written but not counted.
int write_caller_rules(const std::string& dir) {
  using namespace caller;
  return write_table(
      dir, "ansamat.nam",
      {
          "# AnsaMat caller rules",
          "# Number|Name|Welcome|Reaction|MaxRecTime|AnswerDelay|Active|Ringing|CallBack",
          "# Reaction: * default, 0 normal, 1 busy, 2 refuse, 3 unavailable. '*' in any field: "
          "default.",
          entry({anna.number, anna.name, "c:\\ansamat\\wav\\hallo.wav", "0", "120", "2", "1",
                 "c:\\ansamat\\wav\\klingel.wav", "*"}),
          entry({joerg.number, joerg.name, "*", "*", "*", "*", "1", "*", "*"}),
          entry({gaertner.number, gaertner.name, "C:\\ANSAMAT\\WAV\\FIRMA.WAV", "1", "30", "*", "0",
                 "*", "0401112200"}),
          entry({tom.number, tom.name, "*", "2", "*", "0", "1", "*", "*"}),
          entry({aerztehaus.number, aerztehaus.name, "c:\\ansamat\\wav\\praxis.wav", "3", "*", "4",
                 "1", "C:\\Ansamat\\Wav\\Ring2.wav", "*"}),
          entry({oekostrom.number, oekostrom.name, "*", "0", "60", "*", "0", "*", "*"}),
          entry({uebersetzer.number, uebersetzer.name, "d:\\sounds\\buero\\willkommen.wav", "*",
                 "90", "1", "1", "*", "+4930555700"}),
          entry({handy_max.number, handy_max.name, "*", "1", "*", "*", "0", "*", "*"}),
          entry({praxis.number, praxis.name, "c:\\ansamat\\wav\\urlaub.wav", "0", "180", "0", "1",
                 "*", "*"}),
          "",
          "# Kept for reference, not used any more:",
          "#0190123456|Gesperrt|*|2|*|*|1|*|*",
          " 0800111222|Hotline (Zeile beginnt mit Leerzeichen)|*|0|*|*|1|*|*",
      });
}

int write_port_table(const std::string& dir, const std::vector<port>& all) {
  std::vector<std::string> lines{
      "# AnsaMat ports: own "
      "number|Name|Welcome|Reaction|MaxRecTime|AnswerDelay|Active|Ringing|CallBack",
      "# The name is what each call records as its target.",
  };
  static constexpr std::string_view welcome[] = {"c:\\ansamat\\wav\\hallo.wav",
                                                 "C:\\ANSAMAT\\WAV\\BUERO.WAV", "*",
                                                 "c:\\ansamat\\wav\\allgem.wav"};
  // Five values taken in turn through i % 5, so port 6 starts again with "0".
  static constexpr std::string_view reaction[] = {"0", "0", "2", "3", "1"};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const port& p = all[i];
    // Fields follow the nine columns of the header. Port 2, with i = 1, gets BUERO.WAV, reaction
    // 0, 180 as MaxRecTime, 3 as AnswerDelay, 1 as Active and "*" for Ringing and CallBack.
    lines.push_back(entry({p.number, p.name, i < 4 ? welcome[i] : "*", reaction[i % 5],
                           i == 1 ? "180" : "*", i == 2 ? "0" : "3", p.active ? "1" : "0",
                           i == 0 ? "c:\\ansamat\\wav\\klingel.wav" : "*", "*"}));
  }
  lines.push_back(" 4930123499|Alt (Zeile beginnt mit Leerzeichen)|*|2|*|*|0|*|*");
  return write_table(dir, "ansamat.prt", lines);
}

// Returns 9. "#21" is written like an action but reads as a comment, and " 00" starts with a
// space, so neither counts; "21#" does, because only the first character matters.
int write_remote_actions(const std::string& dir) {
  return write_table(
      dir, "ansamat.act",
      {
          "# AnsaMat remote actions: DTMF-Number|Action|Parameter|Mode|Level|Active",
          "# A line beginning with '#' is a comment, so a DTMF number never begins with '#'.",
          "*5|PlayNew| |0|0|1",
          "*6|PlayAll| |0|0|1",
          "*7|DeleteHeard| |0|1|0",
          "21#|Announce|c:\\ansamat\\wav\\urlaub.wav|1|0|1",
          "*31#|Forward|017612345678|0|1|0",
          "+1|c:\\ansamat\\bin\\relais.exe|on|1|0|1",
          "+0|c:\\ansamat\\bin\\relais.exe|off|1|0|0",
          "99|c:\\ansamat\\bin\\status.exe| |0|0|1",
          "55|Callback|" + std::string(caller::anna.number) +
              "|0|0|1|R\x81"
              "ckruf an Anna",
          "#21|PlayNew| |0|0|1",
          " 00|Reset| |0|0|1",
      });
}

int write_machine_config(const std::string& dir, const std::vector<port>& all) {
  std::string msn_list;
  for (const port& p : all) msn_list += (msn_list.empty() ? "" : ",") + p.number;
  const std::vector<std::string> lines{
      "# AnsaMat configuration",
      "# Lines beginning with '#' are comments.",
      "[AnsaMat]",
      "isdn_controller=1",
      "msn_list=" + msn_list,
      "max_rec_time=120",
      "answer_delay=3",
      "rec_path=c:\\ansamat\\calls\\",
      "welcome_wav=c:\\ansamat\\wav\\hallo.wav",
      "greeting_text=Guten Tag, hier ist \"AnsaMat\". Bitte sprechen Sie nach dem Ton.",
      "mail_to=anrufe@example.org",
      "mail_subject=Neuer Anruf = neue Nachricht",
      "data_calls=accept",
      " log_level=2",
      "#silence_detect=1",
      "beep=yes",
      "",
      "[Remote]",
      "remote_access=1",
      "remote_timeout=30",
  };
  // The returned count is dropped because is_entry suits tables, not this file: it would count the
  // section headings and "beep=yes" but leave out " log_level=2".
  write_table(dir, "ansamat.cfg", lines);
  // What the front end lists: lines with a '_' and a '=' that do not begin with '#'.
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](std::string_view line) {
    // Gives 13 whatever the ports: " log_level=2" counts in spite of its leading space, "beep=yes"
    // lacks the underscore and "#silence_detect=1" is a comment.
    return !line.starts_with('#') && line.find('_') != line.npos && line.find('=') != line.npos;
  }));
}

// Reads back the table that write_port_table writes and returns the names in file order. A table
// that is missing or cannot be opened gives an empty list, which add_live_calls replaces with
// default names.
std::vector<std::string> active_port_names(const std::string& dir) {
  std::vector<std::string> names;
  std::ifstream table(join_path(dir, "ansamat.prt"), std::ios::binary);
  std::string line;
  while (std::getline(table, line)) {
    // getline leaves the CR of the CR LF ending; with it a blank line would not look empty to
    // is_entry.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!is_entry(line)) continue;
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    // Collects up to eight fields, each ended by a bar; text after the last bar is not stored. The
    // views point into line and hold only until the next getline.
    for (std::size_t bar; fields.size() < 8 && (bar = rest.find('|')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, bar));
      rest.remove_prefix(bar + 1);
    }
    // Active is the seventh column, so it is read only when seven fields were found. Just "1"
    // counts, not "*". emplace_back copies the name into a string before line is reused.
    if (fields.size() >= 7 && fields[6] == "1") names.emplace_back(fields[1]);
  }
  return names;
}

}  // namespace amw::simulate
