// check_sample_dir.cpp: checks that a directory made by amw_simulate holds the machine's formats.
//
// Usage: check_sample_dir DIR [--calls N] [--trashcan-calls N] [--log-lines N] [--lengths]
//                             [--web-config PICDIR]
// Prints one line per problem and exits 1 when there is any.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counts the calls of problem(). main reads it last, for the summary line and the exit status, so
// each check has to run before that.
int problems = 0;

// Reports and counts but does not stop the run, so one run can list several problems. A check that
// can't go on returns right after it; since this returns void, void checks write that as "return
// problem(...)".
void problem(const std::string& where, const std::string& what) {
  std::printf("problem: %s: %s\n", where.c_str(), what.c_str());
  ++problems;
}

// Binary mode keeps CR LF as it is on disk, which the line end checks rely on. A file that can't
// be opened reads as an empty string, just like an empty file.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Returns names in the order readdir gives them, subdirectories included. A directory that can't
// be opened yields an empty list, the same as an empty one.
std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  // Closes the directory on every return; unique_ptr doesn't call its deleter for a null pointer,
  // so a failed opendir needs no extra care.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// Splits a text file into lines; every line must end with CR LF and hold no other CR or LF.
std::vector<std::string> crlf_lines(const std::string& path) {
  const std::string bytes = read_bytes(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      problem(path, "last line has no CR LF");
      break;
    }
    const std::string line = bytes.substr(start, end - start);
    // The search stops at the first CR LF pair, so a stray character stays inside the line: "a",
    // CR, CR, LF gives the line "a" plus one CR, which is reported here. The line is still kept,
    // so that later line numbers stay right.
    if (line.find_first_of("\r\n") != std::string::npos)
      problem(path, "line " + std::to_string(lines.size() + 1) + " holds a lone CR or LF");
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Reads four bytes, lowest first: 40 1F 00 00 (hex) gives 8000. The inner casts stop bytes above
// 7F from being sign-extended into the higher bits. The caller must make sure that at + 3 lies
// inside the string.
std::uint32_t u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

unsigned u16(const std::string& b, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
         static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Checks a mono 16-bit PCM WAV file; returns its length in seconds, or -1 when invalid.
double check_wav(const std::string& path) {
  const std::string b = read_bytes(path);
  const auto bad = [&](const std::string& what) {
    problem(path, what);
    return -1.0;
  };
  // A 44-byte header plus one 16-bit sample. This test must come first, because the fixed offsets
  // read below are not checked again; it also means that a valid file lasts longer than 0 seconds.
  if (b.size() < 46) return bad("WAV file too short");
  if (b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0)
    return bad("no RIFF WAVE fmt header");
  // The RIFF size leaves out its own tag and size field, 8 bytes. A file of 16044 bytes must say
  // 16036 here and 16000 in its data chunk, and at 8000 Hz lasts 16000 / 2 / 8000 = 1 second.
  if (u32(b, 4) != b.size() - 8) return bad("RIFF size does not match the file size");
  if (u32(b, 16) != 16 || u16(b, 20) != 1 || u16(b, 22) != 1 || u16(b, 34) != 16)
    return bad("not mono 16-bit PCM");
  const std::uint32_t rate = u32(b, 24);
  if ((rate != 8000 && rate != 16000) || u32(b, 28) != rate * 2 || u16(b, 32) != 2)
    return bad("sample rate or byte rate wrong");
  // The data chunk must follow the 16-byte fmt chunk directly and run to the end of the file, so a
  // WAV with further chunks is rejected.
  if (b.compare(36, 4, "data") != 0 || u32(b, 40) != b.size() - 44)
    return bad("data chunk size wrong");
  return static_cast<double>(b.size() - 44) / 2.0 / rate;
}

// The names of a directory, found without regard to case.
using name_index = std::map<std::string, std::string>;  // upper case -> name on disk

std::string find_name(const name_index& names, const std::string& name) {
  const auto found = names.find(upper(name));
  return found == names.end() ? "" : found->second;
}

// What check_call gathers over one directory, for main to compare with the expected counts and the
// port names. An index file that check_call gives up on early adds to neither field.
struct call_dir_facts {
  int calls = 0;
  std::set<std::string> targets;
};

// Checks one index file and the recording files it implies.
void check_call(const std::string& dir, const name_index& names, const std::string& name,
                bool check_lengths, call_dir_facts& facts) {
  const std::string path = dir + "/" + name;
  const std::vector<std::string> lines = crlf_lines(path);
  // The indexing below needs all 8 lines, so a wrong count ends the check of this file.
  if (lines.size() != 8)
    return problem(path, "has " + std::to_string(lines.size()) + " lines, not 8");
  // Drops the four characters of ".IDX". The caller passes only names with that ending, so the
  // subtraction can't wrap.
  const std::string base = upper(name.substr(0, name.size() - 4));
  if (lines[5] != base + ".WAV")
    problem(path, "line 6 is \"" + lines[5] + "\", not " + base + ".WAV");
  if (lines[6] != "0" && lines[6] != "1") problem(path, "heard flag is not 0 or 1");
  if (lines[7] != "0" && lines[7] != "1") problem(path, "voice flag is not 0 or 1");
  if (lines[3].empty() || lines[3].find_first_not_of("0123456789") != std::string::npos)
    problem(path, "recording time is not a number");
  const bool recorded = lines[3] != "0";
  if (recorded && lines[7] != "0") problem(path, "a data call with a recording");
  const std::string stem = name.substr(0, name.size() - 4);
  // Looked up through the index because the case on disk may differ from that of the index file;
  // find_name returns the real name, which is needed to open the file.
  const std::string wav = find_name(names, stem + ".WAV");
  const std::string alw = find_name(names, stem + ".ALW");
  if (!recorded && (!wav.empty() || !alw.empty()))
    problem(path, "a call without recording has sound files");
  if (recorded) {
    if (wav.empty() || alw.empty()) return problem(path, "recording without its .WAV and .ALW");
    if (read_bytes(dir + "/" + alw).empty()) problem(dir + "/" + alw, "empty companion file");
    const double seconds = check_wav(dir + "/" + wav);
    // The stored time is in whole seconds, rounded, and at least 1: a WAV of 0.3 s must be listed
    // as 1, one of 2.6 s as 3. An invalid WAV gives -1 and was already reported, so it is left out
    // here.
    if (check_lengths && seconds >= 0 &&
        std::lround(std::max(1.0, seconds)) != std::atol(lines[3].c_str()))
      problem(path, "recording time " + lines[3] + " but the WAV lasts " + std::to_string(seconds) +
                        " s");
  }
  facts.targets.insert(lines[4]);
  ++facts.calls;
}

call_dir_facts check_call_dir(const std::string& dir, bool check_lengths) {
  call_dir_facts facts;
  name_index names;
  // The whole index must be built before the first check_call, which looks up the sound files in
  // it. Being a sorted map, it also makes the order of the reports independent of readdir.
  for (const std::string& name : list_dir(dir)) {
    if (name[0] == '.') problem(dir + "/" + name, "temporary file left behind");
    names.emplace(upper(name), name);
  }
  for (const auto& [u, name] : names)
    if (u.size() >= 9 && u.starts_with("CALL") && u.ends_with(".IDX"))
      check_call(dir, names, name, check_lengths, facts);
  return facts;
}

// Checks a rule table's line ends and that each entry line has its fields.
std::vector<std::vector<std::string>> check_table(const std::string& path, std::size_t fields) {
  std::vector<std::vector<std::string>> entries;
  for (const std::string& line : crlf_lines(path)) {
    if (line.empty() || line[0] == '#' || line[0] == ' ') continue;
    std::vector<std::string> split;
    std::stringstream in(line);
    // Takes at most fields - 1 pieces; the remainder, further bars included, becomes the last one.
    // With 3 fields, "a|b|c|d" gives "a", "b" and "c|d". The size is tested before getline, since
    // otherwise one piece too many would be read and lost.
    for (std::string field; split.size() + 1 < fields && std::getline(in, field, '|');)
      split.push_back(field);
    std::string rest;
    std::getline(in, rest, '\0');
    split.push_back(rest);
    if (std::count(line.begin(), line.end(), '|') + 1 < static_cast<long>(fields))
      problem(path, "entry with fewer than " + std::to_string(fields) + " fields: " + line);
    entries.push_back(split);
  }
  if (entries.empty()) problem(path, "no entry lines");
  return entries;
}

void check_web_config(const std::string& dir, const std::string& pic_dir) {
  const std::string path = dir + "/ansamatweb.cfg";
  const std::vector<std::string> lines = crlf_lines(path);
  if (lines.empty() || !lines[0].starts_with("amw_log_path="))
    problem(path, "first line is not amw_log_path=");
  std::set<std::string> keys;
  for (const std::string& line : lines) {
    // Stands before the skip below, so the limit holds for comment lines too.
    if (line.size() > 255) problem(path, "line over 255 characters: " + line);
    // Only the first equals sign separates, so a value may contain others.
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    keys.insert(key);
    if (key.ends_with("_pic")) {
      // "/pic/" is a web path; its 5 characters are cut off to find the file in pic_dir, so
      // "/pic/a.svg" is read as a.svg there. A missing file reads as empty and fails the same
      // test.
      if (!value.starts_with("/pic/"))
        problem(path, key + " is not under /pic/");
      else if (!read_bytes(pic_dir + "/" + value.substr(5)).starts_with("<svg"))
        problem(path, key + " names " + value + ", which is not an SVG file of " + pic_dir);
    }
    if (key.ends_with("_path") && !exists(value))
      problem(path, key + " names a missing directory " + value);
  }
  for (const char* key :
       {"ansamat_path", "trashcan_path", "amw_calls_log", "welcome_wav_path", "ringing_wav_path",
        "cgi_exe_name_amweb", "cgi_exe_name_caller", "cgi_exe_name_ports", "cgi_exe_name_remote",
        "cgi_exe_name_config", "logout_link", "html_table_color", "html_body_line",
        "session_timeout", "mp3_encoder", "amw_log_settings"})
    if (!keys.contains(key)) problem(path, std::string("no ") + key + "= line");
  // Counts distinct keys, as keys is a set: a picture key given twice counts once.
  if (std::count_if(keys.begin(), keys.end(),
                    [](const std::string& k) { return k.ends_with("_pic"); }) != 21)
    problem(path, "not all 21 picture keys");
  // Called for its line end reports alone; the lines are not used.
  crlf_lines(dir + "/amw_limited.cfg");
}

// "DD.MM.YYYY HH:MM:SS" at the start of a log line as YYYYMMDDHHMMSS, or "" when absent.
std::string log_stamp(const std::string& line) {
  if (line.size() < 19 || line[2] != '.' || line[5] != '.' || line[10] != ' ' || line[13] != ':')
    return "";
  return line.substr(6, 4) + line.substr(3, 2) + line.substr(0, 2) + line.substr(11, 2) +
         line.substr(14, 2) + line.substr(17, 2);
}

// The calls log is a history: every line has its time stamp, and they come in time order.
void check_calls_log(const std::string& path, const std::vector<std::string>& log) {
  std::string previous;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string stamp = log_stamp(log[i]);
    if (stamp.empty())
      return problem(path, "line " + std::to_string(i + 1) + " has no date and time");
    // Equal stamps pass, so several lines may share a second. The first line passes because
    // previous starts empty.
    if (stamp < previous)
      return problem(path, "line " + std::to_string(i + 1) + " is older than the line before");
    previous = stamp;
  }
}

// Moves i on to the value, so that main's loop doesn't take it for an option. A missing value ends
// the program with status 2, which main also uses for wrong usage, apart from 1 for problems
// found.
long number_after(int& i, int argc, char** argv) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "check_sample_dir: %s needs a value\n", argv[i]);
    std::exit(2);
  }
  return std::atol(argv[++i]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: check_sample_dir DIR [--calls N] [--trashcan-calls N] [--log-lines N] "
                 "[--lengths] [--web-config PICDIR]\n");
    return 2;
  }
  const std::string dir = argv[1];
  // -1 means that no count was asked for, and the comparisons below are skipped; 0 is a real
  // expectation.
  long calls = -1, trashcan_calls = -1, log_lines = -1;
  bool lengths = false;
  std::string pic_dir;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--calls")
      calls = number_after(i, argc, argv);
    else if (option == "--trashcan-calls")
      trashcan_calls = number_after(i, argc, argv);
    else if (option == "--log-lines")
      log_lines = number_after(i, argc, argv);
    else if (option == "--lengths")
      lengths = true;
    else if (option == "--web-config" && i + 1 < argc)
      pic_dir = argv[++i];
    else {
      std::fprintf(stderr, "check_sample_dir: unknown option %s\n", option.c_str());
      return 2;
    }
  }

  const call_dir_facts data = check_call_dir(dir, lengths);
  if (calls >= 0 && data.calls != calls)
    problem(dir, std::to_string(data.calls) + " index files, not " + std::to_string(calls));
  const call_dir_facts trash = check_call_dir(dir + "/trash", lengths);
  if (trashcan_calls >= 0 && trash.calls != trashcan_calls)
    problem(dir + "/trash",
            std::to_string(trash.calls) + " index files, not " + std::to_string(trashcan_calls));

  // Every call's target is the name of a port, or the target filter could never show it.
  std::set<std::string> port_names;
  // The port name is the second field. It exists even in an entry with too few bars, because
  // check_table adds the remainder, if only an empty string, after at least one piece.
  for (const auto& entry : check_table(dir + "/ansamat.prt", 9)) port_names.insert(entry[1]);
  for (const call_dir_facts* facts : {&data, &trash})
    for (const std::string& target : facts->targets)
      if (!port_names.contains(target))
        problem(dir, "call target \"" + target + "\" is no port name");
  check_table(dir + "/ansamat.nam", 9);
  check_table(dir + "/ansamat.act", 6);
  crlf_lines(dir + "/ansamat.cfg");

  const std::vector<std::string> log = crlf_lines(dir + "/calls.log");
  check_calls_log(dir + "/calls.log", log);
  if (log_lines >= 0 && static_cast<long>(log.size()) != log_lines)
    problem(dir + "/calls.log",
            std::to_string(log.size()) + " lines, not " + std::to_string(log_lines));

  for (const char* sounds : {"/welcome", "/ringing"}) {
    int wavs = 0;
    // The comparison adds 1 for a valid file and 0 for the -1 of an invalid one, which check_wav
    // reports itself. One valid file is enough for the directory, but a bad one beside it still
    // counts as a problem.
    for (const std::string& name : list_dir(dir + sounds))
      if (upper(name).ends_with(".WAV")) wavs += check_wav(dir + sounds + "/" + name) > 0;
    if (wavs == 0) problem(dir + sounds, "no valid WAV file");
  }
  if (!pic_dir.empty()) check_web_config(dir, pic_dir);

  std::printf("check_sample_dir: %s: %d calls, %d in the trashcan, %zu log lines, %d problems\n",
              dir.c_str(), data.calls, trash.calls, log.size(), problems);
  return problems == 0 ? 0 : 1;
}
