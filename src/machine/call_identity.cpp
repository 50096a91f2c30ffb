// call_identity.cpp: the identity of a call from its index record and its recording.
#include "machine/call_identity.h"

#include <sys/stat.h>

namespace amw {

namespace {

constexpr char identity_separator = '\x1f';

}  // namespace

std::optional<std::uint64_t> recording_size(const std::string& directory,
                                            const call_record& record) {
  // Without a recording time no WAV is looked for: a name not on disk costs a directory listing.
  if (record.call_number.empty() || !record.has_recording()) return std::nullopt;
  struct stat info;
  const std::string path = call_file_name(directory, record.call_number, ".WAV");
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

void form_call_identity(const call_record& record, std::string_view index_name,
                        std::optional<std::uint64_t> recording_bytes, std::string& identity) {
  if (record.call_number.empty())
    identity.assign(index_name);
  else
    identity.assign(record.call_number);
  for (const std::string* line : {&record.call_date, &record.call_time, &record.caller})
    identity.append(1, identity_separator).append(*line);
  identity.append(1, identity_separator);
  if (recording_bytes) identity.append(std::to_string(*recording_bytes));
}

std::string call_identity(const call_record& record, std::string_view index_name,
                          std::optional<std::uint64_t> recording_bytes) {
  std::string identity;
  form_call_identity(record, index_name, recording_bytes, identity);
  return identity;
}

std::string_view identity_part_of(std::string_view identity, identity_part part) {
  for (int skipped = 0; skipped < static_cast<int>(part); ++skipped) {
    const size_t separator = identity.find(identity_separator);
    if (separator == std::string_view::npos) return {};
    identity.remove_prefix(separator + 1);
  }
  return identity.substr(0, identity.find(identity_separator));
}

}  // namespace amw
