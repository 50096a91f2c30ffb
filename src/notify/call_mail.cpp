// call_mail.cpp: the headers, the text part and the attachment of a new-message mail.
#include "notify/call_mail.h"

#include <fcntl.h>
#include <unistd.h>

#include "auth/digest.h"
#include "machine/call_link_id.h"
#include "notify/mail_text.h"
#include "notify/recording_judge.h"
#include "platform/safe_open.h"
#include "text/text.h"

namespace amw {

namespace {

// Writes complete mails to a descriptor: one for a call, with a text part and optionally its
// recording, and a plain test mail. For a call, headers and text are gathered in one string;
// write_attachment sends that string out with the first block of the recording and reuses it for
// the next ones, and the last write carries what is left and the closing boundary. The call's
// fields shown to the reader are converted from the machine's code page to UTF-8 on the way. After
// a false return part of a mail may already be written, so the output must not be used as one.
constexpr std::string_view boundary = "=_amw_notify_part_boundary_";

// Without an '@', find gives npos and npos + 1 is 0, so the whole address is returned.
std::string host_of(const std::string& address) { return address.substr(address.find('@') + 1); }

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text.append(text.empty() ? "" : ", ").append(item);
  return text;
}

// The name the recording is shown with: caller, date and time, nothing that names a folder.
std::string shown_name(const call_record& call, const code_page& page, std::string_view ext) {
  // The caller is cut to 60 bytes before the conversion, so the cut cannot split a UTF-8 sequence.
  std::string name = utf8_of_machine_text(cut_text(call.caller).substr(0, 60), page) + " " +
                     utf8_of_machine_text(call.call_date, page) + " " +
                     utf8_of_machine_text(call.call_time, page);
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = c == ':' ? '-' : '_';
  return name + std::string(ext);
}

// Ends after the last header without the blank line, because the caller still has to add the
// Content-Type that fits its body.
void append_headers(std::string& mail, const notify_settings& settings, std::string_view subject,
                    std::string_view message_id, std::time_t now) {
  append_pieces(mail, {"From: ", settings.mail_from, "\r\nTo: ", joined(settings.mail_to),
                       "\r\nSubject: ", header_text(subject), "\r\nDate: ", mail_date(now),
                       "\r\nMessage-ID: ", message_id, "\r\nMIME-Version: 1.0\r\n",
                       "X-Mailer: amw_notify\r\n"});
}

// The link to the call's own row in the calls list: the configured address with the call's
// number and link id; the address alone for a call without a four-digit number, which has no
// row of its own to open.
std::string call_link(const std::string& link, const call_record& call, std::string_view identity) {
  if (!is_call_number(call.call_number)) return link;
  std::string text = link;
  // A link that already has a query is continued with '&': "?view=1" becomes
  // "?view=1&call=0007&id=...", where a bare address gets "?call=0007&id=...".
  text.push_back(link.find('?') == std::string::npos ? '?' : '&');
  append_pieces(text, {"call=", call.call_number, "&id=", call_link_id(identity)});
  return text;
}

void append_text_part(std::string& mail, std::string_view text) {
  append_pieces(mail, {"Content-Type: text/plain; charset=utf-8\r\n",
                       "Content-Transfer-Encoding: base64\r\n\r\n"});
  append_base64_lines(mail, text);
}

// Appends the attachment's base64 in blocks, written out as they fill, so a large recording
// costs one block of memory.
[[nodiscard]] bool write_attachment(int descriptor, std::string& mail, const std::string& path) {
  unique_fd input = open_regular_file(path, O_RDONLY | O_NOFOLLOW);
  if (!input) return false;
  // 57 bytes make 76 base64 characters, so a full block is 1024 such lines. Its size divides by 3,
  // so no padding falls in the middle of the attachment; a new size must keep both properties.
  std::string block(57 * 1024, '\0');
  for (;;) {
    ssize_t count = read_some(input.get(), block.data(), block.size());
    if (count < 0) return false;
    // Reached at once for an empty recording, with mail still unsent, and after a recording that
    // fills its last block exactly.
    if (count == 0) return true;
    // A short read is topped up so that only the last line of the file is short.
    size_t filled = static_cast<size_t>(count);
    filled += read_all(input.get(), block.data() + filled, block.size() - filled);
    append_base64_lines(mail, std::string_view(block.data(), filled));
    // On the first round mail also holds the headers and the text part, so they go out ahead of
    // the recording.
    if (!write_all(descriptor, mail)) return false;
    mail.clear();
    if (filled < block.size()) return true;
  }
}

}  // namespace

std::string caller_text(const call_record& call, const code_page& page) {
  std::string caller = utf8_of_machine_text(call.caller, page);
  // A caller that is empty or only spaces is replaced, so subject and text do not show a blank
  // name.
  return caller.find_first_not_of(' ') == std::string::npos ? "an unknown caller" : caller;
}

std::string subject_of(const call_record& call, const std::optional<stored_judgement>& judged,
                       const code_page& page) {
  std::string caller = caller_text(call, page);
  // The judgement goes before the kind of call: a recording judged to hold no message is not
  // announced as a new one.
  if (judged && judged->label == recording_label::no_message)
    return "No message from " + caller + ", " + std::to_string(length_seconds(*judged)) + " s";
  switch (kind_of(call)) {
    case call_kind::voice_record:
      return "New message from " + caller + ", " + utf8_of_machine_text(call.rec_time, page) + " s";
    case call_kind::voice_call:
      return "New call from " + caller;
    default:
      return "New data call from " + caller;
  }
}

// Neither time nor chance goes into the id: the same call of the same installation gets the same
// Message-ID when its mail is sent again. Changing any ingredient changes the ids of calls already
// mailed.
std::string call_message_id(const notify_settings& settings, std::string_view identity,
                            std::string_view call_number) {
  // The line breaks keep the parts apart, so that the end of one and the start of the next cannot
  // be exchanged and still give the same hash.
  std::string installation = host_of(settings.mail_from) + "\n" + settings.data_directory + "\n";
  std::string hash = sha256_hex(installation.append(identity)).substr(0, 32);
  std::string number;
  // Characters other than digits become 'x', so a damaged number cannot break the syntax of the
  // header.
  for (char c : call_number) number.push_back(c >= '0' && c <= '9' ? c : 'x');
  return "<amw.CALL" + number + "." + hash + "@" + host_of(settings.mail_from) + ">";
}

bool write_call_mail(int descriptor, const notify_settings& settings, const call_record& call,
                     std::string_view identity, const std::optional<stored_judgement>& judged,
                     std::string_view transcript, std::string_view message_id,
                     const mail_attachment& attachment, std::time_t now) {
  const code_page& page = *settings.machine_code_page;
  std::string mail;
  append_headers(mail, settings, subject_of(call, judged, page), message_id, now);
  // The boundary contains '_', which is not in the base64 alphabet, so neither encoded part can
  // contain it.
  append_pieces(mail, {"Content-Type: multipart/mixed; boundary=\"", boundary,
                       "\"\r\n\r\nThis is a message in MIME format.\r\n--", boundary, "\r\n"});
  std::string text;
  if (!transcript.empty()) append_pieces(text, {transcript_label, "\n", transcript, "\n\n"});
  text.append(subject_of(call, judged, page)).append("\n\n");
  auto row = [&text, &page](std::string_view label, std::string_view value) {
    text.append(label).append(utf8_of_machine_text(value, page)).push_back('\n');
  };
  row("Date:    ", call.call_date);
  row("Time:    ", call.call_time);
  // Does not go through row(): caller_text is UTF-8 already, and a second conversion would garble
  // letters outside ASCII.
  text.append("Caller:  ").append(caller_text(call, page)).push_back('\n');
  row("Target:  ", call.target);
  if (call.has_recording()) row("Length:  ", call.rec_time + " s");
  if (!attachment.note.empty()) text.append("\n").append(attachment.note).push_back('\n');
  if (!settings.link.empty())
    text.append("\nCalls list: ").append(call_link(settings.link, call, identity)).push_back('\n');
  append_text_part(mail, text);
  if (!attachment.path.empty()) {
    std::string ascii_name = "CALL";
    // The plain name is put between quotes in two headers, so only digits of the number are kept;
    // the readable name with the caller goes into the extended parameter beside it.
    for (char c : call.call_number) ascii_name.push_back(c >= '0' && c <= '9' ? c : '_');
    ascii_name.append(attachment.extension);
    append_pieces(
        mail,
        {"--", boundary, "\r\nContent-Type: ", attachment.content_type, "; name=\"", ascii_name,
         "\"\r\nContent-Transfer-Encoding: base64\r\n",
         "Content-Disposition: attachment; filename=\"", ascii_name, "\"",
         extended_parameter("filename", shown_name(call, page, attachment.extension)), "\r\n\r\n"});
    if (!write_attachment(descriptor, mail, attachment.path)) return false;
  }
  append_pieces(mail, {"--", boundary, "--\r\n"});
  // Without an attachment this is the mail's only write; with one, mostly the closing boundary is
  // left.
  return write_all(descriptor, mail);
}

bool write_test_mail(int descriptor, const notify_settings& settings, std::time_t now) {
  std::string mail;
  // Time and process id keep apart two tests started in the same second, which a mail system could
  // otherwise take for one message.
  std::string id = "<amw.test." + std::to_string(static_cast<long long>(now)) + "." +
                   std::to_string(::getpid()) + "@" + host_of(settings.mail_from) + ">";
  append_headers(mail, settings, "Test message from amw_notify", id, now);
  std::string text = "This is a test of amw_notify: new calls of " + settings.data_directory +
                     " are mailed to this address.\n";
  if (!settings.link.empty()) text.append("\nCalls list: ").append(settings.link).push_back('\n');
  // A single part needs no multipart header or boundary: its Content-Type directly continues the
  // mail's own headers.
  append_text_part(mail, text);
  return write_all(descriptor, mail);
}

}  // namespace amw
