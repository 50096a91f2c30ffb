// config_fuzzer.cpp: the loader of ansamatweb.cfg (and, through limit_for_ip, of
// amw_limited.cfg) fed hostile configuration files.
//
// Whatever the file holds, the directory values must end with '/', and the loader must
// answer only with its error page or nothing. Log directories the input names are kept
// inside the data directory, so that the fuzzer writes nowhere else.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "config/web_config.h"
#include "fuzz_support.h"

namespace {

// A line that names the log directory is kept inside the data directory: its value with
// every separator made '_', below a directory that does not exist.
std::string confined(const std::string& text) {
  std::istringstream lines(text);
  std::string result, line;
  while (std::getline(lines, line)) {
    if (line.starts_with("amw_log_path=")) {
      std::string value = line.substr(13);
      for (char& c : value)
        if (c == '/' || c == '\\' || c == '.') c = '_';
      line = "amw_log_path=" + amw::fuzz::data_dir() + "no-such-dir/" + value;
    }
    result += line + "\n";
  }
  return result;
}

void check_loaded(amw::request_context& context) {
  const amw::web_config& settings = context.config;
  for (const std::string* directory : {&settings.ansamat_path, &settings.amw_log_path})
    amw::fuzz::require(directory->empty() || directory->back() == '/', "a directory ends with '/'");
  amw::fuzz::require(settings.trashcan_enabled == !settings.trashcan_path.empty(),
                     "the trashcan is enabled exactly when it has a path");
  amw::fuzz::require(settings.mp3_enabled == !settings.mp3_encoder.empty(),
                     "MP3 is on exactly when there is an encoder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  std::string text(reinterpret_cast<const char*>(data), size);
  lay_out({{"ansamatweb.cfg", confined(text)},
           {"amw_limited.cfg", "192.168.1.20|Privat\r\n192.168.1.21|*\r\n"}});
  set_environment({});
  run_request("fuzz_config", check_loaded);
  return 0;
}
