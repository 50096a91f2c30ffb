// call_mail.h: the mail that tells the owner of one new call, and the sample mail of --test.
//
// The mail has From, To, Subject ("New message from Anna Müller (0301234567), 6 s"), Date and a
// Message-ID made from the installation and the call's identity, so a mail sent twice (the one
// in flight when amw_notify was killed) is known as the same message. Its text part says the
// date, time, caller, target, length and the link to the call's row in the calls list (the
// configured address with "call=" and "id="); the recording follows as a
// base64 attachment named with ASCII letters, digits, '.', '_' and '-' only, the name as shown
// given as an RFC 2231 parameter. Nothing of the call or the configuration can add a header.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "machine/call_index.h"
#include "machine/judged_recordings.h"
#include "notify/notify_settings.h"

namespace amw {

struct mail_attachment {
  std::string path;          // the recording or its MP3; empty for none
  std::string content_type;  // "audio/mpeg" or "audio/wav"
  std::string extension;     // ".mp3" or ".wav"
  std::string note;          // a line of the text part when there is no attachment
};

// The caller as the mail shows it, in UTF-8 ("an unknown caller" for none).
std::string caller_text(const call_record& call, const code_page& page);

// The mail's subject: "New message from Anna Müller, 6 s", or "No message from Anna Müller, 4 s"
// for a recording judged to hold none, in UTF-8.
std::string subject_of(const call_record& call, const std::optional<stored_judgement>& judged,
                       const code_page& page);

// The Message-ID of a call's mail: the call number, a hash of the installation (host and data
// directory) and the call's identity, and the host.
std::string call_message_id(const notify_settings& settings, std::string_view identity,
                            std::string_view call_number);

// The first line of a mail's text that carries a transcript: the owner must know a machine
// wrote it.
inline constexpr std::string_view transcript_label = "Transcript (automatic):";

// Writes the whole mail about the call (its identity names it in the link to its row) to the
// descriptor; a recording judged to hold no message is told in the subject ("No message from
// Anna Müller, 4 s"); a transcript (UTF-8, empty for none) opens the text, under its label.
// False (errno set) when a write fails or the attachment cannot be read whole.
[[nodiscard]] bool write_call_mail(int descriptor, const notify_settings& settings,
                                   const call_record& call, std::string_view identity,
                                   const std::optional<stored_judgement>& judged,
                                   std::string_view transcript, std::string_view message_id,
                                   const mail_attachment& attachment, std::time_t now);

// Writes the sample mail of --test.
[[nodiscard]] bool write_test_mail(int descriptor, const notify_settings& settings,
                                   std::time_t now);

}  // namespace amw
