// notify_settings.cpp: amw_notify's settings taken from the notify_ keys of the configuration.
//
// Each value was read and checked by its kind when the file was read (config/config_keys.h);
// here the refusals are asked for in the order amw_notify has always checked its lines, and
// what no single key can check is checked: something to tell the news to, the sender that
// stands in for a missing notify_mail_from=, an MP3 attachment without an encoder.
// transcribe_command= is split like notify_command=, without placeholders: the command needs
// nothing of a call but its recording, which it is given as its last argument.
#include "notify/notify_settings.h"

#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "config/value_kinds.h"

namespace amw {

namespace {

using checked = std::optional<std::string>;  // why not, or nothing when fine

// The first refusal among the keys, in their order.
checked first_refusal(const web_config& config, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (checked refusal = config.refusal_of(key)) return refusal;
  return std::nullopt;
}

bool is_domain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// The host's name as a mail domain, for the sender's address when none is set.
std::string host_domain(std::string_view host_name) {
  std::string domain;
  for (char c : host_name)
    if (is_domain_character(c)) domain.push_back(c);
  return domain.empty() ? "localhost" : domain;
}

// The default sender: amw_notify@ the host, and the warning when the host's name has no
// domain, which mail servers that check a sender's domain refuse.
void set_default_sender(notify_settings& settings, std::string_view host_name) {
  const std::string domain = host_domain(host_name);
  settings.mail_from = "amw_notify@" + domain;
  if (domain.find('.') == std::string::npos)
    settings.sender_warning = "the sender " + settings.mail_from +
                              " has no domain and mail servers may refuse it; set "
                              "notify_mail_from= in ansamatweb.cfg";
}

// Whom the news goes to: the addresses, the command, and how long the command may take.
checked take_receivers(notify_settings& settings, const web_config& config) {
  if (checked refusal =
          first_refusal(config, {"notify_mail_to=", "notify_command=", "notify_command_timeout="}))
    return refusal;
  settings.mail_to = config.notify_mail_to;
  settings.command = config.notify_command;
  settings.command_time_limit = config.notify_command_timeout;
  return std::nullopt;
}

// The command that makes a message's transcript, and what it is told.
checked take_transcription(transcription_settings& settings, const web_config& config) {
  if (checked refusal = first_refusal(
          config, {"transcribe_command=", "transcribe_language=", "transcribe_timeout=",
                   "transcribe_model=", "transcribe_download="}))
    return refusal;
  settings.command = command_words(config.transcribe_command, {});
  settings.language = config.transcribe_language;
  settings.time_limit = config.transcribe_timeout;
  settings.model = config.transcribe_model;
  settings.download = config.transcribe_download;
  return std::nullopt;
}

checked take_sender(notify_settings& settings, const web_config& config,
                    std::string_view host_name) {
  if (checked refusal = config.refusal_of("notify_mail_from=")) return refusal;
  if (!config.notify_mail_from.empty()) {
    settings.mail_from = config.notify_mail_from;
    return std::nullopt;
  }
  set_default_sender(settings, host_name);
  // A host's name can still make no address ("-box"): told as the line that would mend it.
  if (is_mail_address(settings.mail_from)) return std::nullopt;
  return "notify_mail_from=: not an address of the form local@domain";
}

bool lists(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Which calls are told, and what a mail carries of them.
checked take_contents(notify_settings& settings, const web_config& config) {
  if (checked refusal = first_refusal(config, {"notify_kinds=", "notify_attach="})) return refusal;
  settings.mail_recordings = lists(config.notify_kinds, "recordings");
  settings.mail_voice_calls = lists(config.notify_kinds, "voice");
  settings.mail_data_calls = lists(config.notify_kinds, "data");
  const bool encoder = !config.mp3_encoder.empty();
  if (config.notify_attach == "mp3" && !encoder)
    return "notify_attach=mp3: needs an encoder in mp3_encoder=";
  settings.attach = config.notify_attach == "wav"    ? attachment_form::wav
                    : config.notify_attach == "none" ? attachment_form::none
                    : encoder                        ? attachment_form::mp3
                                                     : attachment_form::wav;
  if (checked refusal = first_refusal(config, {"notify_max_attachment=", "notify_no_message="}))
    return refusal;
  settings.max_attachment_bytes = config.notify_max_attachment_kib * 1024;
  settings.mail_no_message = config.notify_no_message;
  return std::nullopt;
}

}  // namespace

std::string machine_host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::variant<notify_settings, std::string> notify_settings_from(const web_config& config,
                                                                std::string_view host_name) {
  notify_settings settings;
  settings.data_directory = config.ansamat_path;
  settings.trashcan_directory = config.trashcan_path;
  settings.mp3_encoder = config.mp3_encoder;
  settings.machine_code_page = config.machine_code_page;
  settings.link = config.notify_link;
  if (!config.notify_sendmail.empty()) settings.sendmail = config.notify_sendmail;
  if (checked wrong = take_receivers(settings, config)) return std::move(*wrong);
  if (checked wrong = take_transcription(settings.transcription, config)) return std::move(*wrong);
  // Transcripts alone are worth the service: the calls list shows them.
  if (settings.mail_to.empty() && settings.command.empty() &&
      settings.transcription.command.empty())
    return std::string(
        "notify_mail_to= names no address and neither notify_command= nor transcribe_command= "
        "is set: nothing to tell the news to");
  if (checked wrong = take_sender(settings, config, host_name)) return std::move(*wrong);
  if (checked wrong = take_contents(settings, config)) return std::move(*wrong);
  return settings;
}

}  // namespace amw
