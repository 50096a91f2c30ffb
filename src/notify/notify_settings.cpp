// notify_settings.cpp: the notify_ lines of ansamatweb.cfg, checked one by one.
#include "notify/notify_settings.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "text/text.h"

namespace amw {

namespace {

constexpr std::uint64_t most_attachment_kib = 1024 * 1024;  // 1 GiB: beyond any mail server
constexpr unsigned most_command_seconds = 3600;  // the longest backoff: beyond it, a hang
constexpr unsigned most_transcribe_seconds = 3600;

// The comma-separated items of a value, each without the spaces around it.
std::vector<std::string_view> list_items(std::string_view value) {
  std::vector<std::string_view> items;
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) items.push_back(item);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return items;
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

std::string bad_line(std::string_view key, std::string_view value, std::string_view why) {
  std::string line(key);
  append_pieces(line, {value, ": ", why});
  return line;
}

// A time in seconds from 1 to most, written as decimal digits alone; nothing otherwise.
std::optional<std::chrono::seconds> seconds_setting(const std::string& text, unsigned most) {
  unsigned seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || seconds == 0 || seconds > most)
    return std::nullopt;
  return std::chrono::seconds(seconds);
}

// A language code as the engine takes it: two or three lower-case letters ("de", "en", "haw").
bool is_language_code(std::string_view text) {
  if (text.size() < 2 || text.size() > 3) return false;
  for (char c : text)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// transcribe_command= split like notify_command=, without placeholders: the command needs
// nothing of a call but its recording, which it is given as its last argument.
std::optional<std::string> take_transcribe_command(const web_config& config,
                                                   transcription_settings& settings) {
  std::variant<std::vector<command_word>, std::string> words =
      split_command_line(config.transcribe_command);
  if (auto* wrong = std::get_if<std::string>(&words))
    return bad_line("transcribe_command=", config.transcribe_command, *wrong);
  for (const command_word& word : std::get<std::vector<command_word>>(words))
    for (const command_piece& piece : word)
      if (piece.placeholder != 0)
        return bad_line("transcribe_command=", config.transcribe_command,
                        std::string("%") + piece.placeholder +
                            " has no value here: the command is given the recording alone");
  settings.command = command_words(std::get<std::vector<command_word>>(words), {});
  return std::nullopt;
}

// The transcribe_ lines; the first wrong one, named.
std::optional<std::string> take_transcription(const web_config& config,
                                              transcription_settings& settings) {
  if (auto wrong = take_transcribe_command(config, settings)) return wrong;
  if (!config.transcribe_language.empty()) {
    if (!is_language_code(config.transcribe_language))
      return bad_line("transcribe_language=", config.transcribe_language,
                      "a language code of two or three lower-case letters, such as de or en");
    settings.language = config.transcribe_language;
  }
  if (!config.transcribe_timeout.empty()) {
    auto seconds = seconds_setting(config.transcribe_timeout, most_transcribe_seconds);
    if (!seconds)
      return bad_line("transcribe_timeout=", config.transcribe_timeout,
                      "a time in seconds from 1 to 3600");
    settings.time_limit = *seconds;
  }
  const std::string& model = config.transcribe_model;
  if (model.starts_with('-') || std::any_of(model.begin(), model.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
      }))
    return bad_line("transcribe_model=", model,
                    "a folder or a model name, not beginning with '-', without control characters");
  settings.model = model;
  if (config.transcribe_download == "yes")
    settings.download = true;
  else if (!config.transcribe_download.empty() && config.transcribe_download != "no")
    return bad_line("transcribe_download=", config.transcribe_download,
                    "the values are yes and no");
  return std::nullopt;
}

}  // namespace

bool is_mail_address(std::string_view text) {
  size_t at = text.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == text.size()) return false;
  if (text.find('@', at + 1) != std::string_view::npos) return false;
  if (text.front() == '-') return false;  // never an option to sendmail
  constexpr std::string_view not_in_local = " \"(),:;<>[\\]";
  for (char c : text.substr(0, at))
    if (c <= 0x20 || c >= 0x7f || not_in_local.find(c) != std::string_view::npos) return false;
  std::string_view domain = text.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.' || domain.front() == '-') return false;
  for (char c : domain)
    if (!is_domain_character(c)) return false;
  return true;
}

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

  for (std::string_view address : list_items(config.notify_mail_to)) {
    if (!is_mail_address(address))
      return bad_line("notify_mail_to=", config.notify_mail_to,
                      std::string("\"").append(address).append(
                          "\" is not an address of the form local@domain"));
    settings.mail_to.emplace_back(address);
  }
  if (std::variant<std::vector<command_word>, std::string> words =
          split_command_line(config.notify_command);
      auto* wrong = std::get_if<std::string>(&words))
    return bad_line("notify_command=", config.notify_command, *wrong);
  else
    settings.command = std::move(std::get<std::vector<command_word>>(words));
  if (!config.notify_command_timeout.empty()) {
    auto seconds = seconds_setting(config.notify_command_timeout, most_command_seconds);
    if (!seconds)
      return bad_line("notify_command_timeout=", config.notify_command_timeout,
                      "a time in seconds from 1 to 3600");
    settings.command_time_limit = *seconds;
  }
  if (auto wrong = take_transcription(config, settings.transcription)) return *wrong;
  // Transcripts alone are worth the service: the calls list shows them.
  if (settings.mail_to.empty() && settings.command.empty() &&
      settings.transcription.command.empty())
    return std::string(
        "notify_mail_to= names no address and neither notify_command= nor transcribe_command= "
        "is set: nothing to tell the news to");

  if (config.notify_mail_from.empty())
    set_default_sender(settings, host_name);
  else
    settings.mail_from = config.notify_mail_from;
  if (!is_mail_address(settings.mail_from))
    return bad_line("notify_mail_from=", config.notify_mail_from,
                    "not an address of the form local@domain");

  if (!config.notify_kinds.empty()) {
    settings.mail_recordings = false;
    for (std::string_view kind : list_items(config.notify_kinds)) {
      if (kind == "recordings")
        settings.mail_recordings = true;
      else if (kind == "voice")
        settings.mail_voice_calls = true;
      else if (kind == "data")
        settings.mail_data_calls = true;
      else
        return bad_line("notify_kinds=", config.notify_kinds,
                        "the kinds are recordings, voice and data");
    }
  }

  const bool encoder = !config.mp3_encoder.empty();
  if (config.notify_attach.empty())
    settings.attach = encoder ? attachment_form::mp3 : attachment_form::wav;
  else if (config.notify_attach == "mp3" && encoder)
    settings.attach = attachment_form::mp3;
  else if (config.notify_attach == "mp3")
    return bad_line("notify_attach=", config.notify_attach, "needs an encoder in mp3_encoder=");
  else if (config.notify_attach == "wav")
    settings.attach = attachment_form::wav;
  else if (config.notify_attach == "none")
    settings.attach = attachment_form::none;
  else
    return bad_line("notify_attach=", config.notify_attach, "the forms are mp3, wav and none");

  if (!config.notify_max_attachment.empty()) {
    const std::string& text = config.notify_max_attachment;
    std::uint64_t kib = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kib);
    if (error != std::errc() || end != text.data() + text.size() || kib > most_attachment_kib)
      return bad_line("notify_max_attachment=", text, "a size in KiB from 0 to 1048576");
    settings.max_attachment_bytes = kib * 1024;
  }
  if (config.notify_no_message == "yes")
    settings.mail_no_message = true;
  else if (!config.notify_no_message.empty() && config.notify_no_message != "no")
    return bad_line("notify_no_message=", config.notify_no_message, "the values are yes and no");
  if (!config.notify_sendmail.empty()) settings.sendmail = config.notify_sendmail;
  return settings;
}

}  // namespace amw
