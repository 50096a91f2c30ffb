// mail_handover.h: handing a mail to the system's sendmail interface.
//
// The configured command line (notify_sendmail=, "/usr/sbin/sendmail -oi" by default) runs
// through the shell with the recipients after "--", each shell-quoted, so no recipient is
// ever read from the headers and none can be taken for an option. The mail is its standard
// input; what it prints is kept, for --test and the log.
#pragma once

#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace amw {

// What sendmail's exit status says of a mail. A queueing MTA accepts every mail it can queue
// (exit 0) and sends its refusals back to the sender as bounces, never to us.
enum class handover_verdict {
  accepted,   // 0
  temporary,  // 75, 74, 71, 68, and any other failure: tried again
  refused,    // 65, 69: this mail was refused (too large, a recipient refused)
  settings,   // 64, 67, 76, 77, 78: the mail setup is wrong, every mail would fail alike
  stopped,
};

struct handover_result {
  bool delivered = false;  // sendmail exited 0: the mail is the MTA's now
  bool stopped = false;    // we were told to stop while it ran; it was killed
  handover_verdict verdict = handover_verdict::temporary;
  std::string reason;  // why not: "sendmail exited 75"
  std::string answer;  // what sendmail printed, at most a few KiB
};

// A file in memory to write a mail into; holds nothing (errno set) when none can be made.
[[nodiscard]] unique_fd new_mail_file();

// Runs the command with the recipients and the mail file (read from its start) as input.
[[nodiscard]] handover_result hand_over(const std::string& sendmail,
                                        const std::vector<std::string>& recipients, int mail_file);

}  // namespace amw
