// dispatch_fuzzer.cpp: one program's dispatcher and handlers, fed hostile query strings.
//
// Built once per program, with the program's own main.cpp compiled so that its main() is
// amw_program_main(): each input is then one request of that program, run in-process on a
// data directory laid out afresh. The input is the query string up to its first line end;
// a byte after the line end chooses how the request arrives: 1 as a cross-site request,
// 2 with a Referer of another host, 3 from a client with limited access, anything else
// plainly.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

int amw_program_main();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  static const std::vector<data_file> files = sample_data_set();
  std::string input = as_text(data, size);
  request_environment environment;
  size_t line_end = input.find('\n');
  environment.query = input.substr(0, line_end);
  if (line_end != std::string::npos && line_end + 1 < input.size()) {
    switch (static_cast<unsigned char>(input[line_end + 1]) % 4) {
      case 1:
        environment.sec_fetch_site = "cross-site";
        break;
      case 2:
        environment.referer = "http://evil.example/";
        environment.host = "amw.local";
        break;
      case 3:
        environment.remote_addr = "192.168.1.21";
        break;
      default:
        break;
    }
  }
  lay_out(files);
  set_environment(environment);
  silence_output();
  amw_program_main();
  return 0;
}
