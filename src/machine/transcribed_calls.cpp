// transcribed_calls.cpp: a recording's transcript found by its call's identity.
#include "machine/transcribed_calls.h"

#include <sys/stat.h>

#include "machine/call_identity.h"
#include "machine/call_transcripts.h"

namespace amw {

namespace {

// Finds a recording's transcript by forming the identity it is stored under from the call record
// and the size of the recording on disk. The class checks once that the transcripts folder is
// there, then reuses its own strings for each lookup: text_of gets the identity from identity_of
// and reads the transcript with it. The free function at the end starts from a call number instead
// and reads the index file itself. The folder test follows links, so a link to a directory counts
// as the folder.
bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Forms the identity of a recording with its recording on disk; false for any other call.
bool form_recording_identity(const std::string& directory, const call_record& record,
                             call_kind kind, std::string& identity) {
  // Kind and number are tested first, so other calls cost no look at the recording.
  if (kind != call_kind::voice_record || !is_call_number(record.call_number)) return false;
  std::optional<std::uint64_t> bytes = recording_size(directory, record);
  if (!bytes) return false;
  // The size is part of the identity: without it the lookup would use another key than the
  // transcript's.
  form_call_identity(record, {}, bytes, identity);
  return true;
}

}  // namespace

// The answer is fixed here, so a folder made later is noticed only by a new object.
transcribed_calls::transcribed_calls(const std::string& data_directory)
    : data_directory_(data_directory),
      folder_present_(is_directory(transcripts_folder(data_directory))) {}

// The pointer leads into identity_, which the next lookup overwrites; copy the string to keep it.
const std::string* transcribed_calls::identity_of(const std::string& directory,
                                                  const call_record& record, call_kind kind) {
  if (!folder_present_ || !form_recording_identity(directory, record, kind, identity_))
    return nullptr;
  return &identity_;
}

std::string_view transcribed_calls::text_of(const std::string& directory, const call_record& record,
                                            call_kind kind) {
  const std::string* identity = identity_of(directory, record, kind);
  if (!identity) return {};
  std::optional<stored_transcript> transcript = read_transcript(data_directory_, *identity);
  // A transcript in any state but made looks the same to the caller as none at all.
  if (!transcript || transcript->status != stored_transcript::state::made) return {};
  text_ = std::move(transcript->text);
  return text_;
}

// Unlike the class, this does not ask whether the transcripts folder exists: an identity returned
// here does not mean that a transcript is there.
std::optional<std::string> transcript_identity(const std::string& directory,
                                               std::string_view call_number) {
  std::optional<call_record> record =
      read_call_record(call_file_name(directory, call_number, ".IDX"));
  std::string identity;
  if (!record || !form_recording_identity(directory, *record, kind_of(*record), identity))
    return std::nullopt;
  return identity;
}

}  // namespace amw
