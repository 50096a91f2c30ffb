// demo_set.cpp: the demo calls, a small set that shows every kind of call and every oddity.
#include <array>

#include "call_sets.h"

namespace amw::simulate {

namespace {

// The table below fills this by position, so a field added or moved here needs the same change in
// every row.
struct demo_entry {
  // Gives the files their name and also feeds the small time offset in demo_call, so renumbering a
  // call moves its moment too.
  std::uint64_t number;
  std::string_view caller;
  call_kind kind;
  // Read for recordings only; the other rows hold 0.
  unsigned rec_seconds;
  bool heard;
  std::size_t port_index;  // into the ports; data calls go to the data port
  // Falls from row to row, which keeps the table in time order. The offset added in demo_call is
  // below 3000 seconds, less than an hour, so it can neither swap two calls nor push one past the
  // end of the set. Call 18 is one hour back plus 18 * 1237 % 3000 = 1266 seconds, which is
  // 18:06:06.
  moment hours_before_end;
  sound_pattern pattern;
  bool lower_case_names;
  // Only picks the list in make_demo_calls; the call_spec itself does not carry it.
  bool in_trashcan;
};

using enum call_kind;
using enum sound_pattern;

// Calls 0008 and 0012 were moved to the trashcan; call 0007's files have lower-case names.
constexpr std::array<demo_entry, 18> demo_entries{{
    {1, caller::anna.name, recording, 6, true, 0, 150, speech, false, false},
    {2, caller::joerg.name, voice, 0, false, 1, 140, speech, false, false},
    {3, "0221998877", data, 0, false, 2, 131, speech, false, false},
    {4, caller::tom.name, recording, 4, false, 0, 120, melody, false, false},
    {5, caller::gaertner.name, recording, 8, false, 1, 100, speech, false, false},
    {6, withheld_caller, voice, 0, false, 3, 97, speech, false, false},
    {7, caller::aerztehaus.name, recording, 5, false, 0, 80, speech, true, false},
    {8, "017698765432", data, 0, false, 2, 70, speech, false, true},
    {9, caller::oekostrom.name, recording, 3, true, 3, 60, beeps, false, false},
    {10, caller::uebersetzer.name, voice, 0, false, 1, 50, speech, false, false},
    {11, caller::praxis.name, recording, 7, false, 0, 40, melody, false, false},
    {12, caller::anna.name, recording, 2, true, 0, 35, speech, false, true},
    {13, "004312345678", data, 0, false, 2, 30, speech, false, false},
    {14, caller::joerg.name, recording, 5, false, 1, 20, speech, false, false},
    {15, withheld_caller, recording, 3, true, 3, 12, melody, false, false},
    {16, caller::tom.name, voice, 0, false, 0, 6, speech, false, false},
    {17, caller::handy_max.name, recording, 4, false, 1, 3, beeps, false, false},
    {18, "08912345", voice, 0, false, 0, 1, speech, false, false},
}};

call_spec demo_call(const demo_entry& entry, const std::vector<port>& all,
                    std::optional<double> wav_seconds) {
  call_spec call;
  call.number = entry.number;
  call.caller = entry.caller;
  // Minutes and seconds vary a little so the list does not look machine-made.
  call.at = sample_set_end() - entry.hours_before_end * 3600 +
            static_cast<moment>((entry.number * 1237) % 3000);
  // The modulo lets the table work with fewer ports than it names: index 3 with two ports takes
  // port 1. The list must not be empty.
  call.target = entry.kind == data ? data_port(all).name : all[entry.port_index % all.size()].name;
  call.kind = entry.kind;
  // Other kinds keep the zero lengths that call_spec starts with.
  if (entry.kind == recording) set_recording_length(call, entry.rec_seconds, wav_seconds);
  call.pattern = entry.pattern;
  call.heard = entry.heard;
  call.lower_case_names = entry.lower_case_names;
  return call;
}

}  // namespace

// Both lists keep the table's order and so run from oldest to newest, which write_calls_log needs
// of the calls it is given. Numbers are not closed up: the 16 calls of in_data_dir skip 8 and 12,
// which go to in_trashcan.
demo_calls make_demo_calls(const std::vector<port>& all, std::optional<double> wav_seconds) {
  demo_calls calls;
  for (const demo_entry& entry : demo_entries)
    (entry.in_trashcan ? calls.in_trashcan : calls.in_data_dir)
        .push_back(demo_call(entry, all, wav_seconds));
  return calls;
}

}  // namespace amw::simulate
