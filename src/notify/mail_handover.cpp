// mail_handover.cpp: the sendmail command run with the mail in memory as its input.
#include "notify/mail_handover.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shell.h"

namespace amw {

namespace {

// Hands a finished mail to the sendmail command through the shell and turns the way it ended into
// a verdict. hand_over() adds the recipients, rewinds the mail file to be the command's input, and
// collects the output in a second memory file, which it reads back as the answer.
constexpr size_t most_answer_bytes = 4096;

// "sendmail" for "/usr/sbin/sendmail -oi": the program, as the owner knows it.
std::string program_name(const std::string& command) {
  size_t start = command.find_first_not_of(' ');
  if (start == std::string::npos) return command;
  // Without a second space find gives npos, and the count is then larger than what is left, so
  // substr takes the rest.
  std::string word = command.substr(start, command.find(' ', start) - start);
  return word.substr(word.rfind('/') + 1);
}

std::string read_answer(int file) {
  std::string answer(most_answer_bytes, '\0');
  // Reads from offset 0 whatever the file position, which the command's writes have moved on.
  // Output past 4096 bytes is cut off, and a failed read gives an empty answer.
  ssize_t count = ::pread(file, answer.data(), answer.size(), 0);
  answer.resize(count > 0 ? static_cast<size_t>(count) : 0);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

handover_verdict verdict_of_exit(int code) {
  switch (code) {
    case 0:
      return handover_verdict::accepted;
    case 65:  // EX_DATAERR
    case 69:  // EX_UNAVAILABLE
      return handover_verdict::refused;
    case 64:  // EX_USAGE
    case 67:  // EX_NOUSER
    case 76:  // EX_PROTOCOL
    case 77:  // EX_NOPERM
    case 78:  // EX_CONFIG
      return handover_verdict::settings;
    // Covers 75 as well as 127, the shell's status for a command it cannot find.
    default:
      return handover_verdict::temporary;
  }
}

}  // namespace

unique_fd new_mail_file() { return unique_fd(::memfd_create("amw_notify", MFD_CLOEXEC)); }

handover_result hand_over(const std::string& sendmail, const std::vector<std::string>& recipients,
                          int mail_file) {
  handover_result result;
  // The "--" ends the options, so a recipient that begins with '-' is still read as an address.
  std::string command = sendmail + " --";
  for (const std::string& recipient : recipients)
    command.append(" ").append(shell_quote(recipient));
  unique_fd answer = new_mail_file();
  // The command shares this file position; left at the end after writing, it would give the
  // command an empty mail.
  if (::lseek(mail_file, 0, SEEK_SET) != 0 || !answer) {
    result.reason = std::string("cannot keep the mail: ") + std::strerror(errno);
    return result;
  }
  command_streams streams{
      .input = mail_file, .output = answer.get(), .watch_output = false, .hangup_stops = false};
  command_result ran = run_shell_command(command, streams);
  result.answer = read_answer(answer.get());
  const std::string name = program_name(sendmail);
  switch (ran.how) {
    case command_result::end::exited:
      result.delivered = ran.exit_code == 0;
      result.verdict = verdict_of_exit(ran.exit_code);
      if (!result.delivered) result.reason = name + " exited " + std::to_string(ran.exit_code);
      break;
    case command_result::end::abnormal:
    case command_result::end::timed_out:  // a shell command runs without a limit
      result.reason = name + " ended abnormally";
      break;
    case command_result::end::not_started:
      result.reason = "cannot start " + command_shell() + ": " + std::strerror(ran.error_number);
      break;
    case command_result::end::stopped:
      result.stopped = true;
      result.verdict = handover_verdict::stopped;
      result.reason = name + " stopped: amw_notify was told to end";
      break;
  }
  return result;
}

}  // namespace amw
