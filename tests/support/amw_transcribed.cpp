// amw_transcribed: gives the recordings of a call directory made transcripts, kept as
// amw_notify keeps them, for the benchmarks and the browser test.
//
//   amw_transcribed --data DIR [--calls DIR] [--text TEXT] [NUMBER]...
//
// Every recording of the call directory (DIR, unless --calls names another such as the
// trashcan), or only those of the call numbers given, gets a made transcript in DIR's
// amw_transcripts/ with the text (a German message of two lines unless --text gives one), as
// the service would keep it. Prints how many it wrote. A usage error exits 64 (EX_USAGE), a
// transcript that cannot be saved 1.
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "machine/call_transcripts.h"
#include "platform/io_error.h"

namespace {

constexpr int exit_usage = 64;

constexpr std::string_view default_text =
    "Hallo, hier ist Anna M\xc3\xbcller aus der Praxis am Stadtpark. Ihr Termin am Donnerstag "
    "um zehn Uhr muss leider verschoben werden.\nBitte rufen Sie uns zur\xc3\xbc"
    "ck, wir sind bis achtzehn Uhr erreichbar. Vielen Dank und sch\xc3\xb6nen Tag noch.";

int usage(const char* problem) {
  std::fprintf(stderr,
               "amw_transcribed: %s\nusage: amw_transcribed --data DIR [--calls DIR] "
               "[--text TEXT] [NUMBER]...\n",
               problem);
  return exit_usage;
}

std::string as_directory(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, calls, text(default_text);
  std::set<std::string, std::less<>> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool valued = argument == "--data" || argument == "--calls" || argument == "--text";
    if (valued && i + 1 == argc) return usage("an option without its value");
    if (argument == "--data")
      data = as_directory(argv[++i]);
    else if (argument == "--calls")
      calls = as_directory(argv[++i]);
    else if (argument == "--text")
      text = argv[++i];
    else if (amw::is_call_number(argument))
      numbers.emplace(argument);
    else
      return usage("an argument that is no option and no call number");
  }
  if (data.empty()) return usage("--data is missing");
  if (calls.empty()) calls = data;
  amw::stored_transcript transcript;
  transcript.status = amw::stored_transcript::state::made;
  transcript.text = text;
  size_t written = 0;
  try {
    amw::for_each_call_record(calls, [&](const amw::call_record& record) {
      if (amw::kind_of(record) != amw::call_kind::voice_record) return;
      if (!numbers.empty() && !numbers.contains(record.call_number)) return;
      std::optional<std::uint64_t> bytes = amw::recording_size(calls, record);
      if (!bytes) return;
      amw::save_transcript(data, amw::call_identity(record, {}, bytes), transcript);
      ++written;
    });
  } catch (const amw::io_error& failure) {
    std::fprintf(stderr, "amw_transcribed: %s\n", failure.what());
    return 1;
  }
  std::printf("%zu\n", written);
  return 0;
}
