// main.cpp: amw_simulate, a stand-in for the answering machine that makes sample data directories.
#include <cstdio>

#include "call_sets.h"
#include "options.h"
#include "output_file.h"
#include "sample_set.h"

namespace amw::simulate {

namespace {

// Makes a new sample set, adds calls to an existing one, or does both in one run. parse_options
// turns the command line into an options object, and run checks it against what the directory
// holds before anything is written. main turns a thrown failure into one line on stderr and exit
// status 1.
int run(const options& o) {
  if (o.help) {
    std::fputs(usage_text(), stdout);
    return 0;
  }
  const bool set_exists = directory_has_entries(o.dir);
  if (set_exists && o.add_calls == 0)
    throw failure(o.dir +
                  " is not empty: a new set goes into a new or empty directory "
                  "(or add calls to it with --add-calls)");
  if (set_exists && !o.set_options.empty())
    throw failure(o.set_options.front() + " shapes a new set, but " + o.dir +
                  " already holds one; only --add-calls, --interval-ms, --index-pause-ms, "
                  "--wav-seconds and --seed add to it");
  // Runs before any calls are added, so --add-calls on an empty directory finds a fresh set to
  // extend.
  if (!set_exists) make_sample_set(o);
  if (o.add_calls != 0) {
    const call_tally tally =
        add_live_calls(o.dir, o.add_calls, o.interval_ms, o.seed, o.wav_seconds, o.index_pause_ms);
    std::printf("amw_simulate: added %s to %s\n", tally.describe().c_str(), o.dir.c_str());
  }
  return 0;
}

}  // namespace

}  // namespace amw::simulate

int main(int argc, char** argv) {
  try {
    return amw::simulate::run(amw::simulate::parse_options(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "amw_simulate: %s\n", error.what());
    return 1;
  }
}
