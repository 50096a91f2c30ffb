// startup.cpp: the fixed start-up order and the one place that reports run-time errors.
#include "common/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/config.h"
#include "common/request.h"
#include "common/text.h"
#include "platform/io_error.h"

namespace amw {

namespace {
// Thrown by end_program, so that every object on the way out is cleaned up.
struct program_end {};
}  // namespace

void end_program() { throw program_end{}; }

int run_program(const char* program_name, void (*main_block)()) {
  // A web server that closes the connection must not kill us in the middle of a file
  // replacement; a failed write to standard output is reported instead.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    try {
      read_cgi_environment();
      load_web_config();
      main_block();
    } catch (const program_end&) {
    }
    response().flush();
    return 0;
  } catch (const io_error& failure) {
    try {
      response().flush();
    } catch (const io_error&) {
      response().discard();
    }
    std::fprintf(stderr, "%s: %s %s: %s\n", program_name, failure.operation().c_str(),
                 failure.file().c_str(), std::strerror(failure.error_number()));
    return failure.error_number();
  }
}

}  // namespace amw
