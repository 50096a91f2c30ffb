// amw_judge: judges recordings as the notifier's service will, one line each, for whoever
// tunes or checks the judgement by hand (and for the benchmark). Not installed.
//
//   amw_judge FILE...
//
// Each line: the label, the reason, the length, the speech in all, its first and last
// moment (seconds), and the file, separated by tabs. Exit 0, or 2 without a file.
#include <cstdio>
#include <string>

#include "judgement/judgement.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: amw_judge FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    amw::recording_judgement judged = amw::judge_recording(argv[i]);
    std::string reason(amw::reason_word(judged.reason));
    if (!judged.problem.empty()) reason += " (" + judged.problem + ")";
    std::printf("%s\t%s\t%.2f\t%.2f\t%.2f\t%.2f\t%s\n",
                std::string(amw::label_word(judged.label)).c_str(), reason.c_str(),
                judged.length_ms / 1000.0, judged.speech_ms / 1000.0,
                judged.speech_start_ms / 1000.0, judged.speech_end_ms / 1000.0, argv[i]);
  }
  return 0;
}
