// fuzz_support.cpp: the data directory, the environment and in-process runs of the targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "text/text.h"
#include "web/config.h"
#include "web/request.h"
#include "web/startup.h"

namespace amw::fuzz {

namespace fs = std::filesystem;

// The first caller creates the directory and moves the process into it; later calls return the
// same string. The path ends with '/', so callers append a file name directly.
const std::string& data_dir() {
  // Never destroyed: the exit handler that removes the directory runs after the destructors
  // of statics made later than it.
  static const std::string& path = *[] {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / "amw-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // Going on after a failed change of directory would let relative writes land wherever the
    // fuzzer was started.
    if (chdir(pattern.c_str()) != 0) std::abort();
    // atexit takes a plain function pointer, so the lambda captures nothing and asks data_dir()
    // for the path again. A run that ends in std::abort skips exit handlers and leaves the
    // directory behind for inspection.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(data_dir(), ignored);
    });
    return new std::string(pattern + "/");
  }();
  return path;
}

// Removes the entries but not the directory itself, which has to stay because it is the process's
// current directory.
void lay_out(const std::vector<data_file>& files) {
  const std::string& dir = data_dir();
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored))
    fs::remove_all(entry.path(), ignored);
  for (const data_file& file : files) {
    fs::path path = dir + file.name;
    if (file.name.ends_with('/')) {
      fs::create_directories(path, ignored);
      continue;
    }
    // An output stream creates no directories, so "trash/CALL0004.IDX" needs trash/ made first,
    // even when the list has no entry for it.
    fs::create_directories(path.parent_path(), ignored);
    // The stream is a temporary: it is flushed and closed at the end of the statement, before any
    // program reads the file. Binary mode keeps the input's bytes unchanged.
    std::ofstream(path, std::ios::binary) << file.content;
  }
}

// The configuration holds absolute paths below data_dir(), so the set is good only for the process
// that built it.
std::vector<data_file> sample_data_set() {
  const std::string& d = data_dir();
  std::string web_config = "amw_log_path=" + d + "\r\nansamat_path=" + d +
                           "\r\ntrashcan_path=" + d + "trash/\r\namw_calls_log=" + d +
                           "calls.log\r\nwelcome_wav_path=" + d +
                           "welcome/\r\nringing_wav_path=" + d +
                           "ringing/\r\ncgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
                           "cgi_exe_name_config=/cgi-bin/amw_config\r\nhtml_table_color=#e8eef7\r\n"
                           "mp3_encoder=true\r\nfree_access_for_ip=192.168.1.\r\nlimit_for_ip\r\n"
                           "amw_user=user\r\namw_password=secret\r\nsession_timeout=900\r\n";
  std::string wav =
      "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
      "\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00";
  return {
      {"ansamatweb.cfg", web_config},
      {"amw_limited.cfg", "# address|targets\r\n192.168.1.20|*\r\n192.168.1.21|Privat\r\n"},
      {"ansamat.cfg",
       "# AnsaMat\r\n[AnsaMat]\r\nisdn_controller=1\r\nmax_rec_time=120\r\n"
       " log_level=2\r\n#silence_detect=1\r\nmail_subject=Neuer Anruf = Nachricht\r\n"},
      {"ansamat.prt",
       "# ports\r\n4930123456|Privat|*|0|*|3|1|*|*\r\n4930123457|B\x81ro|*|0|180|3|0|*|*\r\n"
       "4930123458|Fax|*|2|*|0|1|*|*\r\n"},
      {"ansamat.nam",
       "# callers\r\n0301234567|Anna|c:\\ansamat\\wav\\hallo.wav|0|120|2|1|*|*\r\n"
       "+4930555777|Lang|*|*|90|1|0|*|+4930555700\r\n 0800111222|Hotline|*|0|*|*|1|*|*\r\n"},
      {"ansamat.act",
       "# actions\r\n*5|PlayNew| |0|0|1\r\n21#|Announce|c:\\a.wav|1|0|1\r\n"
       "55|Callback|0301234567|0|0|1|note\r\n"},
      {"calls.log",
       "22.12.2026 10:00:00  Anruf von 0301234567 auf Privat: Nachricht\r\n"
       "22.12.2026 10:05:00  Datenanruf von 0221998877 auf Fax\r\n"},
      {"CALL0001.IDX",
       "0301234567\r\n07.03.2003\r\n09:05:41\r\n5\r\nPrivat\r\nCALL0001.WAV\r\n0\r\n0\r\n"},
      {"CALL0001.WAV", wav},
      {"CALL0001.ALW", "alw"},
      {"CALL0002.IDX",
       "0221998877\r\n08.03.2003\r\n10:00:00\r\n0\r\nFax\r\nCALL0002.WAV\r\n1\r\n1\r\n"},
      {"call0003.idx",
       "Anna\r\n09.03.2003\r\n11:00:00\r\n0\r\nB\x81ro\r\nCALL0003.WAV\r\n1\r\n0\r\n"},
      {"trash/CALL0004.IDX",
       "x\r\n10.03.2003\r\n12:00:00\r\n3\r\nPrivat\r\nCALL0004.WAV\r\n0\r\n0\r\n"},
      {"trash/CALL0004.WAV", wav},
      {"welcome/hallo.wav", ""},
      {"ringing/klingel.wav", ""},
  };
}

namespace {

// Makes the variables of the list this process's own, and drops those of the previous
// request that the list does not name again.
void replace_request_variables(const std::vector<std::string>& list) {
  // Static, because the names must survive from one input to the next in the same process.
  static std::vector<std::string> previous_names;
  // Unset before anything is set: otherwise a Referer given by one input would still be seen by
  // the next, which names none.
  for (const std::string& name : previous_names) unsetenv(name.c_str());
  previous_names.clear();
  for (const std::string& variable : list) {
    // Splits at the first '=' only, so QUERY_STRING=a=b gives the name QUERY_STRING and the value
    // a=b. Each entry must contain an '='.
    size_t equals = variable.find('=');
    std::string name = variable.substr(0, equals);
    // setenv copies both strings, so the list may be a temporary; the final 1 replaces a value
    // that is already there.
    setenv(name.c_str(), variable.c_str() + equals + 1, 1);
    previous_names.push_back(std::move(name));
  }
}

}  // namespace

void set_environment(const request_environment& environment) {
  test::cgi_environment request{
      .query = environment.query, .remote_addr = environment.remote_addr, .data_dir = data_dir()};
  // An empty value adds no variable at all, since a program can tell an unset header from an empty
  // one.
  auto add_header = [&request](const char* name, const std::string& value) {
    if (!value.empty()) request.variables[name] = value;
  };
  add_header("HTTP_SEC_FETCH_SITE", environment.sec_fetch_site);
  add_header("HTTP_REFERER", environment.referer);
  add_header("HTTP_HOST", environment.host);
  // The fuzzer's own environment must not point a program at another directory or shell.
  unsetenv("ANSAMATWEBCFG");
  unsetenv("COMSPEC");
  // Comes after the two removals, so a value the list itself gave for either name would stand.
  replace_request_variables(test::environment_list(request));
}

// The limit is applied before the search for NUL: 5000 bytes without a NUL give 4096 characters,
// and "ab\0c" gives "ab".
std::string as_text(const uint8_t* data, size_t size, size_t limit) {
  std::string text(reinterpret_cast<const char*>(data), std::min(size, limit));
  return text.substr(0, text.find('\0'));
}

void silence_output() {
  // The static's initializer does the work on the first call; later calls find it done.
  static const bool silenced = [] {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The duplicate on descriptor 1 does not inherit close-on-exec, so child processes write to
    // /dev/null too. Standard error stays open for failure messages.
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) std::abort();
    ::close(null);
    return true;
  }();
  (void)silenced;
}

int run_request(const char* program_name, program_block main_block) {
  silence_output();
  return run_program(program_name, main_block);
}

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> whole_lines(const std::string& path) {
  line_reader file(path);
  std::vector<std::string> lines;
  std::string line;
  while (file.is_open() && file.next_whole_line(line)) lines.push_back(line);
  return lines;
}

void require(bool property, const char* what) {
  if (property) return;
  // Goes to standard error because silence_output may already have discarded standard output.
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

}  // namespace amw::fuzz
