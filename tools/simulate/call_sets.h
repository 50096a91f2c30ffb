// call_sets.h: the sets of calls the simulator makes: demo, large, and live additions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "call_files.h"
#include "phone_book.h"

namespace amw::simulate {

// Counts of the calls written, by kind.
struct call_tally {
  std::uint64_t voice = 0;
  std::uint64_t recording = 0;
  std::uint64_t unheard = 0;  // recordings not yet heard
  std::uint64_t data = 0;
  std::uint64_t first_number = 0;
  std::uint64_t last_number = 0;

  void count(const call_spec& call);
  std::uint64_t total() const { return voice + recording + data; }
  // "16 calls (5 voice, 9 with recording of which 6 unheard, 2 data), CALL0001..CALL0018"
  std::string describe() const;
};

// Gives a recording its length: rec_seconds, or wav_seconds when that is given. Its WAV
// file holds that much sound, or only a few samples when tiny_wav is set and no
// wav_seconds are given.
void set_recording_length(call_spec& call, unsigned rec_seconds, std::optional<double> wav_seconds,
                          bool tiny_wav = false);

struct demo_calls {
  std::vector<call_spec> in_data_dir;
  std::vector<call_spec> in_trashcan;  // calls the user moved to the trashcan earlier
};

// The demo set: 18 calls of every kind over the last week of the set, on the given ports.
demo_calls make_demo_calls(const std::vector<port>& all, std::optional<double> wav_seconds);

// Writes count calls of random kinds into dir, streaming (nothing is kept per call).
call_tally write_large_set(const std::string& dir, std::uint64_t count, std::uint64_t seed,
                           const std::vector<port>& all, std::optional<double> wav_seconds);

// Adds count calls to the set in dir with the next free call numbers, interval_ms apart,
// each renamed into place, and appends their lines to dir's calls log when it has one.
call_tally add_live_calls(const std::string& dir, std::uint64_t count, std::uint64_t interval_ms,
                          std::uint64_t seed, std::optional<double> wav_seconds,
                          std::optional<std::uint64_t> index_pause_ms = std::nullopt);

}  // namespace amw::simulate
