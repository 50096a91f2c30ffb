// random_calls.cpp: calls of random kinds, for large sets and for calls added live.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "call_sets.h"
#include "calls_log.h"
#include "random_source.h"
#include "rule_tables.h"

namespace amw::simulate {

namespace {

// A tiny recording: a valid WAV of a few samples, so a large set costs little disk.
constexpr std::uint32_t tiny_samples = 16;

// A call like the machine takes them: most leave a message, some hang up, a few are data.
call_spec random_call(std::uint64_t number, moment at, random_source& random,
                      const std::vector<std::string>& port_names,
                      const std::string& data_port_name) {
  call_spec call;
  call.number = number;
  call.at = at;
  // One roll splits the kinds: 0 to 54 is a recording, 55 to 79 voice, 80 to 99 data. The order of
  // the draws is part of the result: an added or moved draw changes the later calls of the same
  // seed.
  const std::uint64_t roll = random.below(100);
  call.kind = roll < 55 ? call_kind::recording : roll < 80 ? call_kind::voice : call_kind::data;
  if (call.kind == call_kind::data) {
    call.caller = random.pick(unknown_numbers());
    call.target = data_port_name;
  } else {
    // About 55% of these calls come from a known caller; the second roll gives 80% of the
    // remaining 45%, about 36%, a bare number and leaves about 9% withheld.
    call.caller = random.chance(55)   ? random.pick(known_callers()).name
                  : random.chance(80) ? random.pick(unknown_numbers())
                                      : withheld_caller;
    call.target = port_names[random.below(port_names.size())];
  }
  if (call.kind == call_kind::recording) {
    call.rec_seconds = static_cast<unsigned>(random.between(2, 90));
    call.heard = random.chance(50);
    constexpr std::array patterns{sound_pattern::speech, sound_pattern::speech,
                                  sound_pattern::melody, sound_pattern::beeps};
    call.pattern = random.pick(std::span<const sound_pattern>(patterns));
  }
  return call;
}

void pause(std::uint64_t milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1'000'000};
  // A signal ends the sleep early with the remaining time in wait, so the loop sleeps only the
  // rest.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

}  // namespace

void call_tally::count(const call_spec& call) {
  switch (call.kind) {
    case call_kind::voice:
      ++voice;
      break;
    case call_kind::recording:
      ++recording;
      unheard += !call.heard;
      break;
    case call_kind::data:
      ++data;
      break;
  }
  // 0 marks a tally without calls yet, so call numbers must start at 1.
  if (first_number == 0 || call.number < first_number) first_number = call.number;
  last_number = std::max(last_number, call.number);
}

std::string call_tally::describe() const {
  std::string text = std::to_string(total()) + " calls (" + std::to_string(voice) + " voice, " +
                     std::to_string(recording) + " with recording of which " +
                     std::to_string(unheard) + " unheard, " + std::to_string(data) + " data)";
  if (total() != 0)
    text += ", " + call_base_name(first_number) + ".." + call_base_name(last_number);
  return text;
}

void set_recording_length(call_spec& call, unsigned rec_seconds, std::optional<double> wav_seconds,
                          bool tiny_wav) {
  const double seconds = wav_seconds ? *wav_seconds : rec_seconds;
  // The recorded length is in whole seconds and at least 1: 0.4 is stored as 1 and 2.5 as 3, while
  // sample_count below works from the unrounded value.
  call.rec_seconds = static_cast<unsigned>(std::max(1.0, std::round(seconds)));
  // A given length beats the tiny form. Without one, a 45 second call in a large set keeps 45 as
  // its length but carries 16 samples.
  call.sample_count = tiny_wav && !wav_seconds
                          ? tiny_samples
                          : static_cast<std::uint32_t>(std::lround(seconds * sample_rate));
}

call_tally write_large_set(const std::string& dir, std::uint64_t count, std::uint64_t seed,
                           const std::vector<port>& all, std::optional<double> wav_seconds) {
  random_source random(seed);
  std::vector<std::string> names;
  for (const port& p : all) names.push_back(p.name);
  call_tally tally;
  constexpr moment mean_gap = 1800;
  for (std::uint64_t number = 1; number <= count; ++number) {
    // Counts back from the end of the set, 1800 per call, less a jitter of 0 to 899. As the jitter
    // is under half the gap, times rise with the numbers: of 3 calls, the first falls 3600 to 4499
    // before the end and the second 1800 to 2699.
    const moment at = sample_set_end() - static_cast<moment>(count - number) * mean_gap -
                      static_cast<moment>(random.below(mean_gap / 2));
    call_spec call = random_call(number, at, random, names, data_port(all).name);
    if (call.kind == call_kind::recording)
      set_recording_length(call, call.rec_seconds, wav_seconds, true);
    write_call_files(dir, call, placement::direct);
    tally.count(call);
  }
  return tally;
}

call_tally add_live_calls(const std::string& dir, std::uint64_t count, std::uint64_t interval_ms,
                          std::uint64_t seed, std::optional<double> wav_seconds,
                          std::optional<std::uint64_t> index_pause_ms) {
  std::vector<std::string> names = active_port_names(dir);
  if (names.empty())
    for (const port& p : ports(4)) names.push_back(p.name);
  // data_port works on port objects, and here only names are at hand, so its choice is repeated on
  // the names.
  const std::string data_port_name =
      std::find(names.begin(), names.end(), "Fax") != names.end() ? "Fax" : names.back();
  const std::string log_path = join_path(dir, calls_log_name);
  struct stat st {};
  const bool has_log = ::stat(log_path.c_str(), &st) == 0;
  // The clock is mixed in so that a later run with the same seed does not simply repeat the calls
  // of an earlier one.
  random_source random(seed ^ static_cast<std::uint64_t>(local_now()));
  call_tally tally;
  std::uint64_t number = highest_call_number(dir);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i != 0) pause(interval_ms);
    call_spec call = random_call(++number, local_now(), random, names, data_port_name);
    call.heard = false;  // nobody has listened to a call that just came in
    // Live calls sound real but stay short, so a long test run costs little disk.
    if (call.kind == call_kind::recording)
      set_recording_length(call, static_cast<unsigned>(random.between(2, 5)), wav_seconds);
    if (index_pause_ms)
      write_call_files_in_place(dir, call, [&] { pause(*index_pause_ms); });
    else
      write_call_files(dir, call, placement::renamed_in);
    // Logged after the call's files are written, so a log line does not name a call that is still
    // missing. A set without a log at the start does not get one.
    if (has_log) append_file(log_path, call_log_line(call) + "\r\n");
    tally.count(call);
  }
  return tally;
}

}  // namespace amw::simulate
