// sample_set.cpp: making a whole sample data directory.
#include "sample_set.h"

#include <algorithm>
#include <cstdio>

#include "call_sets.h"
#include "calls_log.h"
#include "output_file.h"
#include "rule_tables.h"
#include "web_config.h"

namespace amw::simulate {

namespace {

// Builds a whole sample directory in one pass and prints a line about each part. make_sample_set
// settles the directories as absolute paths and builds one port list, which the calls, the log,
// the port table and the machine configuration share so that they agree on the ports. write_calls
// must run before the calls log is written, because the calls it returns go into that log. The web
// configuration comes last, since it takes in the paths settled before it.
void report(const std::string& what, const std::string& text) {
  std::printf("  %-14s %s\n", (what + ":").c_str(), text.c_str());
}

// Writes the calls (demo or large) and returns all calls for the calls log, oldest first.
std::vector<call_spec> write_calls(const options& o, const std::string& data_dir,
                                   const std::string& trashcan_dir, const std::vector<port>& all) {
  if (o.calls) {
    const call_tally tally = write_large_set(data_dir, *o.calls, o.seed, all, o.wav_seconds);
    report("calls", tally.describe() + " in " + data_dir);
    if (*o.calls > 9999)
      std::fprintf(stderr,
                   "amw_simulate: note: call numbers past 9999 have more than four digits; the "
                   "front end lists and counts them, but its call links carry four digits\n");
    // The large set's calls are not handed on: the log writer gets an empty list and works from
    // the line count, the seed and the ports.
    return {};
  }
  demo_calls demo = make_demo_calls(all, o.wav_seconds);
  call_tally in_data, in_trash;
  for (const call_spec& call : demo.in_data_dir) {
    write_call_files(data_dir, call, placement::direct);
    in_data.count(call);
  }
  for (const call_spec& call : demo.in_trashcan) {
    write_call_files(trashcan_dir, call, placement::direct);
    in_trash.count(call);
  }
  report("calls", in_data.describe() + " in " + data_dir);
  report("trashcan", in_trash.describe() + " in " + trashcan_dir);
  // This empties demo.in_data_dir, so the loop that writes its files has to come first.
  std::vector<call_spec> logged = std::move(demo.in_data_dir);
  logged.insert(logged.end(), demo.in_trashcan.begin(), demo.in_trashcan.end());
  // The two lists were joined end to end, so a trashcan call may be older than the data directory
  // calls before it.
  std::sort(logged.begin(), logged.end(),
            [](const call_spec& a, const call_spec& b) { return a.at < b.at; });
  return logged;
}

}  // namespace

void make_sample_set(const options& o) {
  make_directories(o.dir);
  // Ends with a slash, so names are appended directly: "/tmp/s/" gives "/tmp/s/trash" and
  // "/tmp/s/ansamat.nam".
  const std::string data_dir = absolute_directory(o.dir);
  const std::string trash = o.trashcan.empty() ? data_dir + "trash" : o.trashcan;
  make_directories(trash);
  const std::string trashcan_dir = absolute_directory(trash);
  const std::string welcome_dir = data_dir + "welcome/";
  const std::string ringing_dir = data_dir + "ringing/";
  const std::vector<port> all = ports(o.port_count);

  std::printf("amw_simulate: made the sample data directory %s\n", data_dir.c_str());
  const std::vector<call_spec> logged = write_calls(o, data_dir, trashcan_dir, all);
  const std::string log_path = data_dir + std::string(calls_log_name);
  write_calls_log(log_path, o.log_lines, o.seed, all, logged);
  report("calls log", log_path + " (" + std::to_string(o.log_lines) + " lines)");
  // The table is written while this report's text is put together, so dropping the report would
  // drop the file too. The next three reports work the same way.
  report("caller rules",
         data_dir + "ansamat.nam (" + std::to_string(write_caller_rules(data_dir)) + " entries)");
  report("ports", data_dir + "ansamat.prt (" + std::to_string(write_port_table(data_dir, all)) +
                      " entries)");
  report("remote",
         data_dir + "ansamat.act (" + std::to_string(write_remote_actions(data_dir)) + " entries)");
  report("machine cfg", data_dir + "ansamat.cfg (" +
                            std::to_string(write_machine_config(data_dir, all)) + " option lines)");
  const int sounds = write_sound_dirs(welcome_dir, ringing_dir);
  report("sounds", std::to_string(sounds) + " WAV files in " + welcome_dir + " and " + ringing_dir);
  if (o.web_config) {
    const std::string path =
        write_web_config({data_dir, trashcan_dir, log_path, welcome_dir, ringing_dir, o.cgi_prefix,
                          o.user, o.password_hash, o.encoder});
    report("web config", path + " and " + data_dir + "amw_limited.cfg");
    if (o.user.empty())
      std::fprintf(stderr,
                   "amw_simulate: note: no --user and --password-hash: %s has no login account\n",
                   path.c_str());
  }
}

}  // namespace amw::simulate
