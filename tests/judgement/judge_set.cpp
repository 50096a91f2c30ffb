// judge_set: judges each recording of the labelled set and holds the result against its label.
//
//   judge_set SET_DIR
//
// Reads SET_DIR/labels.tsv (make_set.sh), prints a table of every recording and one of every
// group, and exits 1 when a goal is missed: a recording labelled message judged no message
// (not one may be), more than one in twenty of those labelled no message judged message, or
// speech that starts outside the window its line gives.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "judgement/judgement.h"

namespace {

struct labelled {
  std::string file, label, group, start_window;
};

std::vector<labelled> read_labels(const std::string& path) {
  std::vector<labelled> set;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    labelled entry;
    std::getline(fields, entry.file, '\t');
    std::getline(fields, entry.label, '\t');
    std::getline(fields, entry.group, '\t');
    std::getline(fields, entry.start_window, '\t');
    if (!entry.file.empty()) set.push_back(entry);
  }
  return set;
}

// Whether a start (seconds) lies in a window written "FROM-TO"; true without a window.
bool starts_within(const std::string& window, double start) {
  if (window.empty()) return true;
  double from = 0, to = 0;
  if (std::sscanf(window.c_str(), "%lf-%lf", &from, &to) != 2) return false;
  return start >= from && start <= to;
}

struct group_count {
  int recordings = 0, right = 0;
  std::string reasons;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: judge_set SET_DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  std::vector<labelled> set = read_labels(dir + "labels.tsv");
  if (set.empty()) {
    std::fprintf(stderr, "judge_set: no recordings in %slabels.tsv\n", dir.c_str());
    return 1;
  }
  int messages = 0, no_messages = 0, missed = 0, false_messages = 0, misplaced = 0;
  std::map<std::string, group_count> groups;
  std::printf("%-34s %-10s %-10s %-13s %7s %7s %6s %6s\n", "recording", "label", "judged", "reason",
              "length", "speech", "start", "end");
  for (const labelled& entry : set) {
    amw::recording_judgement judged = amw::judge_recording(dir + entry.file);
    const std::string judged_label(amw::label_word(judged.label));
    const std::string reason(amw::reason_word(judged.reason));
    const bool right = judged_label == entry.label;
    const bool placed = starts_within(entry.start_window, judged.speech_start_ms / 1000.0);
    const bool is_message = entry.label == "message";
    (is_message ? messages : no_messages)++;
    if (!right) (is_message ? missed : false_messages)++;
    if (!placed) ++misplaced;
    group_count& group = groups[entry.group + " (" + entry.label + ")"];
    ++group.recordings;
    group.right += right;
    if (group.reasons.find(reason) == std::string::npos)
      group.reasons += (group.reasons.empty() ? "" : ", ") + reason;
    std::printf(
        "%-34s %-10s %-10s %-13s %7.2f %7.2f %6.2f %6.2f%s%s\n", entry.file.c_str(),
        entry.label.c_str(), judged_label.c_str(), reason.c_str(), judged.length_ms / 1000.0,
        judged.speech_ms / 1000.0, judged.speech_start_ms / 1000.0, judged.speech_end_ms / 1000.0,
        right ? "" : "  WRONG", placed ? "" : ("  START OUTSIDE " + entry.start_window).c_str());
  }
  std::printf("\n%-34s %10s %6s  %s\n", "group", "recordings", "right", "reasons");
  for (const auto& [name, group] : groups)
    std::printf("%-34s %10d %6d  %s\n", name.c_str(), group.recordings, group.right,
                group.reasons.c_str());
  std::printf(
      "\nmessages judged no message: %d of %d (goal 0); no messages judged message: %d of %d "
      "(goal at most 1 in 20); speech starts outside their window: %d\n",
      missed, messages, false_messages, no_messages, misplaced);
  const bool met = missed == 0 && false_messages * 20 <= no_messages && misplaced == 0;
  std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
  return met ? 0 : 1;
}
