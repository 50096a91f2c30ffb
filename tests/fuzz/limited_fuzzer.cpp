// limited_fuzzer.cpp: the address rules of amw_limited.cfg fed hostile files.
//
// The first line of the input is the client's address, the rest the file. A client whose
// line grants everything has no limited access and may see all targets; a limited client
// never has the text "All" unless its line says so.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "web/config.h"

namespace {

void check_rules(amw::request_context& context) {
  const amw::client_access& access = context.access;
  if (!access.limited_access)
    amw::fuzz::require(access.allowed_target_text == "All", "an unlimited client sees all");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t line_end = text.find('\n');
  request_environment environment;
  environment.remote_addr = as_text(data, line_end == std::string::npos ? size : line_end, 255);
  if (environment.remote_addr.empty()) environment.remote_addr = "192.168.1.20";
  std::string rules = line_end == std::string::npos ? "" : text.substr(line_end + 1);
  const std::string& d = data_dir();
  lay_out(
      {{"ansamatweb.cfg", "amw_log_path=" + d + "\r\nansamat_path=" + d + "\r\nlimit_for_ip\r\n"},
       {"amw_limited.cfg", rules}});
  set_environment(environment);
  run_request("fuzz_limited", check_rules);
  return 0;
}
