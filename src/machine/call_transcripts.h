// call_transcripts.h: what the transcription command made of each message, one file a call.
//
// amw_notify runs the owner's transcribe_command= for each recording judged to hold a message
// and keeps what it printed here, by the call's identity (machine/call_identity.h); the calls
// list only reads it, and removes a call's file when the call is deleted for good. The files
// live in the folder amw_transcripts/ of the data directory, beside the notifier's state, one a
// call, so that a page reads only the transcripts of its own rows and memory stays flat however
// many calls there are. Each is named by a 64-bit FNV-1a hash of the identity in hex, holds the
// identity itself (a name another identity hashes to reads as no transcript), and is written
// whole or not at all: a new file renamed over the old one.
//
//   amw_transcript 1
//   0007\x1f25.12.2026\x1f09:00:00\x1fAnna\x1f48044      (the identity, escaped as one line)
//   text                                   (or "waiting", or "failed <runs> <escaped reason>")
//   Hallo, hier ist Anna. Ruf mich bitte zurück.      (the text, UTF-8, to the end of the file)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace amw {

inline constexpr std::string_view transcripts_folder_name = "amw_transcripts";
inline constexpr std::string_view transcript_header = "amw_transcript 1";
// At most this much of what the command prints is kept.
inline constexpr size_t transcript_limit = 8 * 1024;

struct stored_transcript {
  enum class state {
    waiting,  // to be made: a call taken for transcription, kept across a restart
    failed,   // the command failed (runs times); the last reason kept
    made,     // the text is the command's output, made safe (text/utf8.h's repaired_utf8)
  };
  state status = state::waiting;
  int runs = 0;  // failed runs
  std::string reason;
  std::string text;
  bool operator==(const stored_transcript& other) const = default;
};

// The transcripts folder of a data directory (which ends with '/'), with its trailing '/'.
[[nodiscard]] std::string transcripts_folder(const std::string& data_directory);

// A call's file name in the folder: 16 hex digits and ".txt".
[[nodiscard]] std::string transcript_file_name(std::string_view identity);

// The call's transcript; nothing when there is none, or the file is damaged or names another
// identity.
[[nodiscard]] std::optional<stored_transcript> read_transcript(const std::string& data_directory,
                                                               std::string_view identity);

// Keeps the call's transcript, the folder made when it is missing (for the owner alone). A
// failure throws io_error, the previous file as it was.
void save_transcript(const std::string& data_directory, std::string_view identity,
                     const stored_transcript& transcript);

// Removes the call's transcript; false when there was none or it could not be removed.
bool remove_transcript(const std::string& data_directory, std::string_view identity);

// Each transcript of the folder with its identity, in no order; damaged files are skipped.
void for_each_transcript(
    const std::string& data_directory,
    const std::function<void(const std::string& identity, const stored_transcript&)>& visit);

}  // namespace amw
