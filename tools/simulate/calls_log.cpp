// calls_log.cpp: the machine's calls log, one event a line with date and time in front.
#include "calls_log.h"

#include <algorithm>
#include <array>

#include "output_file.h"
#include "random_source.h"

namespace amw::simulate {

namespace {

// Twenty minutes between events, closer for long logs, so that a log spans a year at most.
moment mean_gap(std::uint64_t lines) {
  // The inner max keeps an empty log from dividing by zero. Up to 26280 lines the gap stays at
  // 1200 seconds; 100000 lines give 31536000 / 100000 = 315. The lower bound of 4 keeps the gap
  // positive, as write_calls_log draws an offset below it.
  return std::clamp<moment>(365 * 86400 / static_cast<moment>(std::max<std::uint64_t>(lines, 1)), 4,
                            1200);
}

void stamp(std::string& line, moment at) {
  append_date(line, at);
  line += ' ';
  append_time(line, at);
  line += "  ";
}

// Someone who calls: a known name, a bare number or a withheld one.
std::string_view some_caller(random_source& random) {
  // The second draw is made only when the first fails, so its 80 applies to the rest. Read as
  // percentages, that gives 45 known names, 44 bare numbers and 11 withheld.
  if (random.chance(45)) return random.pick(known_callers()).name;
  if (random.chance(80)) return random.pick(unknown_numbers());
  return withheld_caller;
}

// Appends one event of the machine's past to line (after its time stamp).
void append_history_event(std::string& line, random_source& random, const std::vector<port>& all) {
  // Port and caller are drawn for every event, even one that names neither. Drawing them only
  // where needed would shift the later draws and change the log a seed gives. The port list must
  // not be empty.
  const std::string& port = all[random.below(all.size())].name;
  const std::string_view who = some_caller(random);
  const auto call_from = [&](std::string_view what, std::string_view to) {
    line.append(what).append(" von ").append(who).append(" auf ").append(to).append(": ");
  };
  // The number of case labels sets the weight: four of twelve draws are recordings, two are
  // hang-ups, and the default takes the one value left, 11.
  switch (random.below(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      call_from("Anruf", port);
      line += "Nachricht aufgenommen, ";
      append_number(line, random.between(2, 120));
      line += " Sek.";
      break;
    case 4:
    case 5:
      call_from("Anruf", port);
      line += "aufgelegt ohne Nachricht";
      break;
    case 6:
      // Uses the data port instead of the one drawn above, as demo_call does for data calls.
      call_from("Datenanruf", data_port(all).name);
      line += "Fax empfangen, ";
      append_number(line, random.between(1, 9));
      line += " Seite(n)";
      break;
    case 7:
      call_from("Anruf", port);
      line += random.chance(50) ? "besetzt signalisiert (Regel)" : "abgewiesen (Regel)";
      break;
    case 8:
      // The hex escape ends at the h, which is no hex digit, so the literal need not be split
      // after it.
      line.append("Fernabfrage von ").append(who).append(": DTMF *5 ausgef\x81hrt, ");
      append_number(line, random.between(0, 6));
      line += " neue Nachricht(en) abgespielt";
      break;
    case 9:
      line.append("Fernabfrage von ").append(who).append(": falsche PIN, Verbindung getrennt");
      break;
    case 10:
      line += "Weiterleitung an 017612345678 fehlgeschlagen: Kein Anschluss unter dieser Nummer";
      break;
    default:
      line += random.chance(50) ? "ISDN: Verbindung zur Vermittlung wiederhergestellt"
                                : "AnsaMat gestartet, alle Ports bereit";
      break;
  }
}

}  // namespace

std::string call_log_line(const call_spec& call) {
  std::string line;
  stamp(line, call.at);
  line.append(call.kind == call_kind::data ? "Datenanruf von " : "Anruf von ")
      .append(call.caller)
      .append(" auf ")
      .append(call.target)
      .append(": ");
  // There is no default: a new call_kind without a case here would give a line that stops after
  // the colon.
  switch (call.kind) {
    case call_kind::recording:
      line += "Nachricht aufgenommen, ";
      append_number(line, call.rec_seconds);
      line += " Sek.";
      break;
    case call_kind::voice:
      line += "aufgelegt ohne Nachricht";
      break;
    case call_kind::data:
      line += "Daten empfangen";
      break;
  }
  return line;
}

void write_calls_log(const std::string& path, std::uint64_t line_count, std::uint64_t seed,
                     const std::vector<port>& all_ports, const std::vector<call_spec>& calls) {
  // The calls take their lines first and history fills the rest: 100 lines with 18 calls leave 82
  // for history, 5 lines hold just the first 5 calls. The minimum also keeps the unsigned
  // subtraction below from wrapping.
  const std::uint64_t call_lines = std::min<std::uint64_t>(line_count, calls.size());
  const std::uint64_t history_lines = line_count - call_lines;
  // Takes the first call as the earliest, so calls must come in time order for the whole log to be
  // in order. History ends ten minutes before it.
  const moment history_end = calls.empty() ? sample_set_end() : calls.front().at - 600;
  random_source random(seed ^ 0x10C5);
  const moment gap = mean_gap(history_lines);
  // Counts back one gap for each line: 82 lines at 1200 seconds start 98400 seconds before
  // history_end. Each offset is below the gap, so the last event still falls before history_end.
  const moment history_start = history_end - static_cast<moment>(history_lines) * gap;
  output_file log(path);
  std::string line;
  for (std::uint64_t i = 0; i < history_lines; ++i) {
    // One event in each slot of the timeline, somewhere in it: in time order, never bunched.
    const moment at = history_start + static_cast<moment>(i) * gap +
                      static_cast<moment>(random.below(static_cast<std::uint64_t>(gap)));
    line.clear();
    stamp(line, at);
    append_history_event(line, random, all_ports);
    log.line(line);
  }
  for (std::uint64_t i = 0; i < call_lines; ++i) log.line(call_log_line(calls[i]));
  log.close();
}

}  // namespace amw::simulate
