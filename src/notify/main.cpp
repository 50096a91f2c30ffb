// main.cpp: amw_notify, which mails each new call of the data directory once.
//
// Not a CGI program: it runs as a service (ansamatweb-notify.service) or from cron with
// --once, as the web server's user. One instance at a time holds the lock of its state file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <variant>

#include "config/config_file.h"
#include "notify/call_mail.h"
#include "notify/exit_codes.h"
#include "notify/mail_handover.h"
#include "notify/notifier.h"
#include "notify/notify_settings.h"
#include "notify/watch_loop.h"
#include "platform/environment.h"
#include "platform/file_lock.h"
#include "platform/io_error.h"
#include "platform/privileges.h"
#include "store/file_helpers.h"

namespace amw {

namespace {

constexpr int exit_usage = 64;  // EX_USAGE
// The recordings not judged yet that one --once run judges (some seconds at the paced rate).
constexpr int backlog_per_run = 20;

constexpr const char* usage =
    "Usage: amw_notify [--once | --test]\n"
    "Mails each new call of the answering machine's data directory once, with its recording.\n"
    "  (none)   watch the data directory in the foreground (the service)\n"
    "  --once   check, send and exit (for cron)\n"
    "  --test   send one sample mail to notify_mail_to= and print what sendmail answered\n"
    "Settings: the notify_ lines of ansamatweb.cfg; see amw_notify(8).\n";

enum class mode { watch, once, test };

int fail(std::string_view message, int code) {
  std::fprintf(stderr, "amw_notify: %.*s\n", static_cast<int>(message.size()), message.data());
  return code;
}

[[nodiscard]] int send_test_mail(const notify_settings& settings) {
  unique_fd mail = new_mail_file();
  if (!mail || !write_test_mail(mail.get(), settings, std::time(nullptr)))
    return fail(std::string("cannot write the mail: ") + std::strerror(errno), exit_unavailable);
  handover_result result = hand_over(settings.sendmail, settings.mail_to, mail.get());
  std::printf("%s -- ", settings.sendmail.c_str());
  for (const std::string& to : settings.mail_to) std::printf("%s ", to.c_str());
  std::printf("\n%s\n", result.delivered ? "exited 0: handed over" : result.reason.c_str());
  if (!result.answer.empty()) std::printf("%s\n", result.answer.c_str());
  return result.delivered ? 0 : exit_unavailable;
}

// Takes the lock that lets one instance at a time mail: cron and the service together never
// mail a call twice. Holds the exit status instead when the program is to end.
[[nodiscard]] std::variant<file_lock, int> take_instance_lock(const std::string& data_directory,
                                                              mode how, activity_log& log) {
  const std::string lock_name = data_directory + ".amw_notify.lock";
  auto lock = file_lock::take(lock_name, file_lock::waiting::give_up);
  auto* failure = std::get_if<file_lock::failure>(&lock);
  if (!failure) return std::move(std::get<file_lock>(lock));
  if (failure->failed == file_lock::failure::step::open)
    // No rights, a link, a read-only disk: a restart mends nothing, and the service stops
    // (RestartPreventExitStatus=).
    return fail(failure_text("open", lock_name, failure->error_number),
                state_file_exit_code(failure->error_number));
  if (how == mode::once)
    return fail("another amw_notify is running on " + data_directory + ": it mails", 0);
  log.write("Waiting for the other amw_notify on " + data_directory + " to end.");
  lock = file_lock::take(lock_name);
  if (auto* again = std::get_if<file_lock::failure>(&lock))
    return fail(failure_text("lock", lock_name, again->error_number), exit_temporary);
  return std::move(std::get<file_lock>(lock));
}

// --once: one check (and a second for a call still settling), some of the backlog, and the
// exit status of what the check ended with.
[[nodiscard]] int check_once(notifier& calls) {
  notifier::outcome outcome = calls.check();
  // A call still settling is waited for, so that cron's run a minute later is not needed.
  if (auto due = calls.next_due(); outcome == notifier::outcome::done && due &&
                                   *due - std::chrono::steady_clock::now() < settling_time * 2) {
    std::this_thread::sleep_until(*due);
    outcome = calls.check();
  }
  // Some of the recordings not judged yet, at the watch's pace; the rest at the next runs.
  for (int judged = 0;
       outcome != notifier::outcome::stopped && judged < backlog_per_run && calls.backlog_left();
       ++judged) {
    if (auto due = calls.backlog_due()) std::this_thread::sleep_until(*due);
    calls.judge_backlog();
  }
  // The transcriptions an earlier run left and the first run's, each bounded by its limit.
  if (outcome != notifier::outcome::stopped) calls.transcribe_backlog();
  if (outcome == notifier::outcome::state_not_saved)
    return state_file_exit_code(calls.save_error());
  if (outcome == notifier::outcome::handover_failed)
    return fail("a new-message mail could not be handed over; see the activity log",
                exit_temporary);
  return 0;
}

[[nodiscard]] int run(mode how) {
  web_config config;
  if (std::optional<std::string> failure = read_web_config(config))
    return fail(*failure, exit_config);
  std::variant<notify_settings, std::string> checked =
      notify_settings_from(config, machine_host_name());
  if (auto* wrong = std::get_if<std::string>(&checked)) return fail(*wrong, exit_config);
  notify_settings& settings = std::get<notify_settings>(checked);
  // Its state lives in the data directory: started as root, it becomes that directory's owner
  // before it touches a file there, so the service can still open what a hand run left.
  if (auto refusal = leave_root_for_owner_of(settings.data_directory, "amw_notify"))
    return fail(*refusal, exit_no_permission);
  if (how == mode::test) {
    if (!settings.sender_warning.empty())
      std::fprintf(stderr, "amw_notify: warning: %s\n", settings.sender_warning.c_str());
    return send_test_mail(settings);
  }

  activity_log log("amw_notify", config.amw_log_path);
  log.set_client_address("amw_notify");  // no request, no proxy: every line goes out at once
  std::variant<file_lock, int> lock = take_instance_lock(settings.data_directory, how, log);
  if (const int* code = std::get_if<int>(&lock)) return *code;

  // A state that could never be saved ends the program here, with the file's exit status.
  open_state_files(settings.data_directory);
  notifier calls(settings, log,
                 how == mode::once ? notifier::pace::once : notifier::pace::watching);
  calls.load_state();
  if (how == mode::watch) return watch_data_directory(config, settings, log, calls);
  return check_once(calls);
}

}  // namespace

}  // namespace amw

int main(int argc, char** argv) {
  using namespace amw;
  if (environment_value("GATEWAY_INTERFACE"))
    return fail("not a CGI program: run it as a service or from cron (see amw_notify(8))",
                exit_usage);
  mode how = mode::watch;
  if (argc == 2 && std::string_view(argv[1]) == "--once") {
    how = mode::once;
  } else if (argc == 2 && std::string_view(argv[1]) == "--test") {
    how = mode::test;
  } else if (argc == 2 &&
             (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  } else if (argc != 1) {
    std::fputs(usage, stderr);
    return exit_usage;
  }
  try {
    return run(how);
  } catch (const io_error& failure) {
    std::fprintf(stderr, "amw_notify: %s %s: %s\n", failure.operation().c_str(),
                 failure.file().c_str(), std::strerror(failure.error_number()));
    return state_file_exit_code(failure.error_number());
  }
}
