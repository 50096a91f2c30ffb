// options.cpp: the command line of amw_simulate.
#include "options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "output_file.h"

namespace amw::simulate {

namespace {

// Turns the command line into an options object, driven by one table of the accepted options.
// parse_options walks argv, looks each name up with find_rule, settles where its value comes from
// and calls the setter of that row, which may check the value through whole_number, seconds or
// one_line. Once the whole line is read, it checks the rules that span several options. Errors
// leave as a failure whose text is meant for the user.
constexpr std::uint64_t most_calls = 10'000'000;
constexpr std::uint64_t most_log_lines = 100'000'000;
constexpr int most_ports = 40;

// Accepts plain decimal digits only: from_chars takes no leading space or plus sign, and for an
// unsigned type no minus sign either. Both limits are inclusive.
std::uint64_t whole_number(std::string_view option, std::string_view text, std::uint64_t low,
                           std::uint64_t high) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end catches trailing text, so "12x" is refused though 12 was read. An
  // empty text or one too large for 64 bits shows up in error instead.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw failure(std::string(option) + " wants a whole number from " + std::to_string(low) +
                  " to " + std::to_string(high) + ", not \"" + std::string(text) + "\"");
  return value;
}

double seconds(std::string_view option, std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The range test is written as a negated conjunction so that "nan", which fails both
  // comparisons, is refused along with "inf". Exponents pass: "1e3" is 1000 seconds.
  if (copy.empty() || *end != '\0' || !(value > 0.0 && value <= 3600.0))
    throw failure(std::string(option) + " wants seconds above 0 and up to 3600, not \"" + copy +
                  "\"");
  return value;
}

// A value that goes into a line of a configuration file must not end or split that line.
std::string one_line(std::string_view option, std::string_view text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control characters, so a name with an umlaut would be refused.
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    throw failure(
        std::string(option) +
        " must not hold control characters (a line break would split the configuration line)");
  return std::string(text);
}

// One row per option: its name, whether a value follows, whether it shapes a new set
// (and so means nothing when calls are added to an existing one), and what it sets.
struct option_rule {
  std::string_view name;
  bool takes_value;
  bool shapes_set;
  void (*set)(options& o, std::string_view name, std::string_view value);
};

// The size must match the number of rows. Too small does not compile; too large leaves rows with
// an empty name and a null setter, which an empty argument would match.
constexpr std::array<option_rule, 17> option_rules{{
    {"--help", false, false, [](options& o, std::string_view, std::string_view) { o.help = true; }},
    {"-h", false, false, [](options& o, std::string_view, std::string_view) { o.help = true; }},
    {"--dir", true, false, [](options& o, std::string_view, std::string_view v) { o.dir = v; }},
    {"--calls", true, true,
     [](options& o, std::string_view n, std::string_view v) {
       // calls is an optional, so 0 given here stays distinct from the option being absent.
       o.calls = whole_number(n, v, 0, most_calls);
     }},
    {"--log-lines", true, true,
     [](options& o, std::string_view n, std::string_view v) {
       o.log_lines = whole_number(n, v, 0, most_log_lines);
     }},
    {"--seed", true, false,
     [](options& o, std::string_view n, std::string_view v) {
       o.seed = whole_number(n, v, 0, UINT64_MAX);
     }},
    {"--port-count", true, true,
     [](options& o, std::string_view n, std::string_view v) {
       o.port_count = static_cast<int>(whole_number(n, v, 1, most_ports));
     }},
    {"--wav-seconds", true, false,
     [](options& o, std::string_view n, std::string_view v) { o.wav_seconds = seconds(n, v); }},
    {"--web-config", false, true,
     [](options& o, std::string_view, std::string_view) { o.web_config = true; }},
    {"--user", true, true,
     [](options& o, std::string_view n, std::string_view v) { o.user = one_line(n, v); }},
    {"--password-hash", true, true,
     [](options& o, std::string_view n, std::string_view v) { o.password_hash = one_line(n, v); }},
    {"--cgi-prefix", true, true,
     [](options& o, std::string_view n, std::string_view v) { o.cgi_prefix = one_line(n, v); }},
    {"--trashcan", true, true,
     [](options& o, std::string_view, std::string_view v) { o.trashcan = v; }},
    {"--encoder", true, true,
     [](options& o, std::string_view n, std::string_view v) { o.encoder = one_line(n, v); }},
    {"--add-calls", true, false,
     [](options& o, std::string_view n, std::string_view v) {
       // The lower limit is 1 because 0 in add_calls means that no calls were asked for.
       o.add_calls = whole_number(n, v, 1, most_calls);
     }},
    {"--interval-ms", true, false,
     [](options& o, std::string_view n, std::string_view v) {
       o.interval_ms = whole_number(n, v, 0, 3'600'000);
       // interval_ms has a default of 1000, so its value cannot tell whether the option was given;
       // this flag can.
       o.interval_given = true;
     }},
    {"--index-pause-ms", true, false,
     [](options& o, std::string_view n, std::string_view v) {
       o.index_pause_ms = whole_number(n, v, 0, 3'600'000);
     }},
}};

// Names must match in full; abbreviations are unknown options. The reference stays valid because
// the table has static storage.
const option_rule& find_rule(std::string_view name) {
  for (const option_rule& rule : option_rules)
    if (rule.name == name) return rule;
  throw failure("unknown option " + std::string(name) + " (see --help)");
}

}  // namespace

const char* usage_text() {
  return R"usage(Usage: amw_simulate --dir DIR [options]

Makes a sample data directory of the AnsaMat answering machine in its own file formats:
call files CALLnnnn.IDX/.WAV/.ALW, the calls log calls.log, the rule tables ansamat.nam,
ansamat.prt and ansamat.act, the machine's ansamat.cfg, welcome/ and ringing/ sound
directories and a trashcan directory. Without --calls it makes a demo set of 18 calls
of every kind (16 in DIR, 2 in the trashcan). DIR must be missing or empty.
With --add-calls it adds calls to the set in DIR (making the demo set first when DIR is
missing or empty), the way the running machine does, then exits.

Options:
  --dir DIR             the data directory to make (required)
  --calls N             a large set of N calls instead of the demo set, for benchmarks;
                        recordings get tiny WAV files unless --wav-seconds is given.
                        Call numbers have four digits up to 9999 and more beyond.
  --log-lines N         lines in the calls log (default 400)
  --seed S              seed of everything random (default 1); one seed, the same bytes
  --port-count N        ports in the port table, 1 to 40 (default 4: Privat, Buero,
                        Fax, Allgemein; then "Port 5" and so on)
  --wav-seconds S       length of every recording in seconds (up to 3600)
  --web-config          also write DIR/ansamatweb.cfg and DIR/amw_limited.cfg for the
                        front end, set up for this directory
  --user NAME           login name for ansamatweb.cfg (amw_user=)
  --password-hash HASH  password for ansamatweb.cfg (amw_password=), best a crypt(3)
                        hash such as the output of: openssl passwd -6
  --cgi-prefix P        URL prefix of the six programs (default /cgi-bin/)
  --trashcan DIR        trashcan directory (default DIR/trash)
  --encoder CMD         MP3 encoder command (default "lame --quiet"; "" switches MP3 off)
  --add-calls N         add N calls with the next free call numbers, each written as
                        the machine writes it (WAV and ALW first, the IDX last, each
                        under a hidden temporary name and renamed in), and log them
  --interval-ms M       milliseconds between two added calls (default 1000)
  --index-pause-ms M    write each added index in place instead, in two writes M ms
                        apart (its first four lines, then the rest), as a machine that
                        writes in place does
  --help                this text

Example (the demo directory):
  amw_simulate --dir /tmp/amw-demo --web-config --user demo \
               --password-hash "$(openssl passwd -6 demo)"
)usage";
}

options parse_options(int argc, char** argv) {
  options result;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    std::optional<std::string_view> value;  // given as --name=value
    // Splits at the first '=' only, so "--cgi-prefix=/a?x=1" gives the value "/a?x=1". The value
    // is cut out before name is shortened, since both come from the same view. A single-dash form
    // such as "-h=1" is not split and ends as an unknown option.
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const option_rule& rule = find_rule(name);
    if (!rule.takes_value && value) throw failure(std::string(name) + " takes no value");
    if (rule.takes_value && !value) {
      if (i + 1 >= argc) throw failure(std::string(name) + " needs a value");
      // Takes the next argument whatever it looks like and steps past it, so a value may itself
      // begin with dashes.
      value = argv[++i];
    }
    // Records the name without its value, for run to quote when the directory already holds a set.
    if (rule.shapes_set) result.set_options.emplace_back(name);
    rule.set(result, name, value.value_or(""));
  }
  // Help skips the checks below, so it works without --dir, but an unknown option or bad value
  // anywhere on the line has already thrown.
  if (result.help) return result;
  if (result.dir.empty()) throw failure("--dir DIR is required (see --help)");
  if (result.user.empty() != result.password_hash.empty())
    throw failure("--user and --password-hash go together");
  if (!result.user.empty() && !result.web_config)
    throw failure("--user and --password-hash only go into the file that --web-config writes");
  if (result.interval_given && result.add_calls == 0)
    throw failure("--interval-ms goes with --add-calls");
  // No extra flag is needed here: the optional is set even when the pause is 0.
  if (result.index_pause_ms && result.add_calls == 0)
    throw failure("--index-pause-ms goes with --add-calls");
  return result;
}

}  // namespace amw::simulate
