// startup.cpp: the fixed start-up order and the one place that reports run-time errors.
#include "web/startup.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/io_error.h"
#include "platform/privileges.h"
#include "web/config.h"
#include "web/dispatch.h"
#include "web/failure_page.h"

namespace amw {

namespace {

#ifdef AMW_FUZZ_BUILD
constexpr bool fuzz_build = true;
#else
constexpr bool fuzz_build = false;
#endif

// A request whose query or form body exceeds what any form of the pages sends: the refusal's
// line with the menu bar, nothing done.
early_answer refuse_long_request(request_context& context) {
  constexpr std::string_view refusal = "Refused: the request is longer than 64 KiB.";
  context.log.write(refusal);
  return early_answer::refused(std::string(refusal));
}

void run_request(request_context& context, const std::string& config_error,
                 program_block main_block) {
  if (!config_error.empty())
    answer(context, early_answer::line(config_error));
  else if (context.request.too_long)
    answer(context, refuse_long_request(context));
  else
    main_block(context);
}

// The stop signals held back while a program started as root reads its configuration: their
// handler would open the activity log as root. They are let through once the program runs as
// the state directory's owner, or has dropped its lines.
class stop_signals_held {
 public:
  explicit stop_signals_held(bool hold) : held_(hold) {
    if (!held_) return;
    sigset_t stop;
    sigemptyset(&stop);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop, signal_number);
    if (::sigprocmask(SIG_BLOCK, &stop, &previous_) != 0) throw_io_error("block", "stop signals");
  }
  ~stop_signals_held() {
    if (held_) static_cast<void>(::sigprocmask(SIG_SETMASK, &previous_, nullptr));
  }
  stop_signals_held(const stop_signals_held&) = delete;
  stop_signals_held& operator=(const stop_signals_held&) = delete;

  void release() {
    const bool was_held = std::exchange(held_, false);
    if (was_held && ::sigprocmask(SIG_SETMASK, &previous_, nullptr) != 0)
      throw_io_error("let through", "stop signals");
  }

 private:
  bool held_;
  sigset_t previous_{};
};

// The directory whose owner a program started as root becomes: the state directory, or the
// data directory while the state directory is not computed (a configuration that failed).
const std::string& directory_to_own(const web_config& settings) {
  return settings.amw_state_path.empty() ? settings.ansamat_path : settings.amw_state_path;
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
    // Only the configuration is read as root: it names the directory whose owner to become.
    const bool as_root = !fuzz_build && ::geteuid() == 0;
    stop_signals_held held(as_root);
    activity_log log(request.remote_addr);
    loaded_config loaded = load_web_config(settings, request, log);
    std::optional<std::string> refusal;
    // A configuration that failed (no data directory among them) is answered as it is, and
    // nothing is written as root: its lines are dropped.
    if (as_root && !loaded.error.empty())
      log.discard();
    else if (as_root && !directory_to_own(settings).empty())
      refusal = leave_root_for_owner_of(directory_to_own(settings), program_name);
    if (refusal) log.discard();
    held.release();
    request_context context{request, settings, response, log,         std::move(loaded.access),
                            {},      false,    {},       program_name};
    if (refusal) {
      // The browser gets a whole page that says why; whoever ran us, the line on standard error.
      answer(context, early_answer::line(answer_line_text(cut_text(*refusal))));
      response.flush();
      std::fprintf(stderr, "%s: %s\n", program_name, refusal->c_str());
      return exit_no_permission;
    }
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
    // Never the errno itself, which would read as one of sysexits' codes.
    return exit_io_error;
  }
}

}  // namespace amw
