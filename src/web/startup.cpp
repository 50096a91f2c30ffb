// startup.cpp: the fixed start-up order and the one place that reports run-time errors.
#include "web/startup.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/io_error.h"
#include "web/dispatch.h"

namespace amw {

namespace {

// A request whose query or form body exceeds what any form of the pages sends: the refusal's
// line with the menu bar, nothing done.
outcome refuse_long_request(request_context& context) {
  constexpr std::string_view refusal = "Refused: the request is longer than 64 KiB.";
  context.log.write(refusal);
  return outcome::refused(std::string(refusal));
}

void run_request(request_context& context, const std::string& config_error,
                 program_block main_block) {
  if (!config_error.empty())
    answer(context, outcome::answer_line(config_error), nullptr, {});
  else if (context.request.too_long)
    answer(context, refuse_long_request(context), nullptr, {});
  else
    main_block(context);
}

}  // namespace

int run_program(const char* program_name, program_block main_block) {
  // A web server that closes the connection must not kill us in the middle of a file
  // replacement; a failed write to standard output is reported instead.
  std::signal(SIGPIPE, SIG_IGN);
  line_writer response(STDOUT_FILENO, "standard output", true);
  try {
    cgi_request request = read_cgi_environment();
    web_config settings;
    activity_log log(request.remote_addr);
    loaded_config loaded = load_web_config(settings, request, log);
    request_context context{request, settings, response, log, std::move(loaded.access),
                            {},      false,    {}};
    run_request(context, loaded.error, main_block);
    // The lines before the answer: a browser that follows a redirect at once starts its next
    // request only after this one's lines are in the log.
    log.flush();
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
