// notify_settings.h: amw_notify's settings, taken from ansamatweb.cfg and checked at start.
//
// amw_notify mails each new call of the data directory, once, through the system's sendmail
// interface. Its settings are the notify_ lines of ansamatweb.cfg; a wrong one stops it at
// start with a message naming the line, so a typing error never goes unnoticed for weeks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/code_page.h"
#include "web/config.h"

namespace amw {

enum class attachment_form { mp3, wav, none };

struct notify_settings {
  std::vector<std::string> mail_to;  // each local@domain
  std::string mail_from;
  bool mail_recordings = true;
  bool mail_voice_calls = false;
  bool mail_data_calls = false;
  attachment_form attach = attachment_form::wav;
  std::uint64_t max_attachment_bytes = 10240 * 1024;
  std::string sendmail = "/usr/sbin/sendmail -oi";
  std::string link;
  // From the rest of the configuration.
  std::string data_directory;
  std::string mp3_encoder;
  const code_page* machine_code_page = &code_page_437;
};

// True for an address of the form local@domain that can stand as one argument and in a
// header: printable ASCII without spaces, quotes, brackets or separators, one '@', a domain of
// letters, digits, '-' and '.'.
[[nodiscard]] bool is_mail_address(std::string_view text);

// The checked settings, or the message that says which line is wrong and why.
[[nodiscard]] std::variant<notify_settings, std::string> notify_settings_from(
    const web_config& config);

}  // namespace amw
