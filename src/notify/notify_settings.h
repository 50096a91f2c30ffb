// notify_settings.h: amw_notify's settings, taken from ansamatweb.cfg and checked at start.
//
// amw_notify mails each new call of the data directory, once, through the system's sendmail
// interface. Its settings are the notify_ lines of ansamatweb.cfg; a wrong one stops it at
// start with a message naming the line, so a typing error never goes unnoticed for weeks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/web_config.h"
#include "notify/command_line.h"
#include "text/code_page.h"

namespace amw {

enum class attachment_form { mp3, wav, none };

// transcribe_command= and its lines: the program that makes a message's transcript, run as
// WORDS [--model M] [--download] --language L FILE.wav.
struct transcription_settings {
  std::vector<std::string> command;  // no words: nothing is transcribed
  std::string language = "de";
  std::chrono::seconds time_limit{120};
  std::string model;      // a folder or a hub name; empty: the command's own default
  bool download = false;  // the command may fetch a model it lacks (transcribe_download=yes)
};

struct notify_settings {
  std::vector<std::string> mail_to;  // each local@domain
  std::string mail_from;
  // Why mail servers may refuse the default sender (a host name without a domain); empty
  // when the sender is set or has a domain.
  std::string sender_warning;
  bool mail_recordings = true;
  bool mail_voice_calls = false;
  bool mail_data_calls = false;
  // A recording judged to hold no message is mailed too (notify_no_message=yes).
  bool mail_no_message = false;
  attachment_form attach = attachment_form::wav;
  // 7000 KiB: base64 makes it about 9.8 MB, below Postfix's default message_size_limit
  // (10,240,000 bytes), the smallest limit that is common.
  std::uint64_t max_attachment_bytes = 7000 * 1024;
  std::string sendmail = "/usr/sbin/sendmail -oi";
  std::string link;
  // notify_command=: run for each call mailed, alongside the mail or without it (no
  // notify_mail_to=); no words when it is not set.
  std::vector<command_word> command;
  std::chrono::seconds command_time_limit{30};
  transcription_settings transcription;
  // From the rest of the configuration.
  std::string data_directory;
  std::string trashcan_directory;  // where the calls list keeps deleted calls; empty: none
  std::string mp3_encoder;
  const code_page* machine_code_page = &code_page_437;
};

// The machine's name, as gethostname gives it ("localhost" when it gives none).
[[nodiscard]] std::string machine_host_name();

// The checked settings, or the message that says which line is wrong and why: the first of
// the notify_ keys whose value the configuration refused, or that does not fit the others.
// Without notify_mail_from= the sender is amw_notify@ the host name.
[[nodiscard]] std::variant<notify_settings, std::string> notify_settings_from(
    const web_config& config, std::string_view host_name);

}  // namespace amw
