// startup.cpp: the fixed start-up order and the one place that reports run-time errors.
#include "common/startup.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/failure_page.h"
#include "platform/io_error.h"

namespace amw {

namespace {
// Thrown by end_program, so that every object on the way out is cleaned up.
struct program_end {};
}  // namespace

void end_program() { throw program_end{}; }

namespace {

// A request whose query or form body exceeds what any form of the pages sends: the one-line
// page, nothing done.
[[noreturn]] void refuse_long_request(request_context& context) {
  constexpr std::string_view refusal = "Refused: the request is longer than 64 KiB.";
  context.log.write(refusal);
  answer_with_line(context.response, refusal);
}

}  // namespace

int run_program(const char* program_name, program_block main_block) {
  // A web server that closes the connection must not kill us in the middle of a file
  // replacement; a failed write to standard output is reported instead.
  std::signal(SIGPIPE, SIG_IGN);
  line_writer response(STDOUT_FILENO, "standard output", true);
  try {
    try {
      const cgi_request request = read_cgi_environment();
      web_config settings;
      activity_log log(request.remote_addr);
      client_access access = load_web_config(settings, request, log, response);
      request_context context{request, settings, response, log, std::move(access), {}, {}};
      if (request.too_long) refuse_long_request(context);
      main_block(context);
    } catch (const program_end&) {
    }
    response.flush();
    return 0;
  } catch (const io_error& failure) {
    try {
      response.flush();
    } catch (const io_error&) {
      response.discard();
    }
    std::fprintf(stderr, "%s: %s %s: %s\n", program_name, failure.operation().c_str(),
                 failure.file().c_str(), std::strerror(failure.error_number()));
    return failure.error_number();
  }
}

}  // namespace amw
