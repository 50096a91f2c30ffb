// call_transcripts.cpp: a call's transcript file, written, read and removed.
#include "machine/call_transcripts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>

#include "platform/directory_stream.h"
#include "platform/io_error.h"
#include "platform/safe_open.h"
#include "store/file_replacement.h"
#include "store/line_escape.h"

namespace amw {

namespace {

constexpr std::string_view made_key = "text";
constexpr std::string_view waiting_key = "waiting";
constexpr std::string_view failed_key = "failed ";
// The header, an identity, a failure's reason and the text: anything longer is not ours.
constexpr size_t longest_file = transcript_limit + 4096;
constexpr std::string_view file_ending = ".txt";

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char byte : text) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

// The next line of rest, without its line end; nothing when there is no line end.
std::optional<std::string_view> next_line(std::string_view& rest) {
  const size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

struct parsed_file {
  std::string identity;
  stored_transcript transcript;
};

std::optional<parsed_file> parse_file(std::string_view content) {
  std::optional<std::string_view> header = next_line(content);
  std::optional<std::string_view> identity_line = next_line(content);
  std::optional<std::string_view> status = next_line(content);
  if (!status || *header != transcript_header) return std::nullopt;
  std::optional<std::string> identity = line_unescaped(*identity_line);
  if (!identity || identity->empty()) return std::nullopt;
  parsed_file parsed{std::move(*identity), {}};
  stored_transcript& transcript = parsed.transcript;
  if (*status == made_key) {
    transcript.status = stored_transcript::state::made;
    transcript.text = content;
  } else if (*status == waiting_key && content.empty()) {
    transcript.status = stored_transcript::state::waiting;
  } else if (status->starts_with(failed_key) && content.empty()) {
    std::string_view rest = status->substr(failed_key.size());
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), transcript.runs);
    if (error != std::errc() || end == rest.data() + rest.size() || *end != ' ' ||
        transcript.runs < 1)
      return std::nullopt;
    std::optional<std::string> reason = line_unescaped(rest.substr(end - rest.data() + 1));
    if (!reason) return std::nullopt;
    transcript.status = stored_transcript::state::failed;
    transcript.reason = std::move(*reason);
  } else {
    return std::nullopt;
  }
  return parsed;
}

std::optional<parsed_file> read_file(const std::string& path) {
  std::string content = read_own_file_start(path, longest_file + 1);
  if (content.empty() || content.size() > longest_file) return std::nullopt;
  return parse_file(content);
}

// The folder as a directory of ours: made when missing; a link or a file of its name refused.
void make_folder(std::string folder) {
  folder.pop_back();  // its '/': a link of the name is looked at, not followed
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw_io_error("create", folder);
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0) throw_io_error("open", folder);
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    throw_io_error("open", folder);
  }
}

}  // namespace

std::string transcripts_folder(const std::string& data_directory) {
  std::string folder = data_directory;
  return folder.append(transcripts_folder_name).append("/");
}

std::string transcript_file_name(std::string_view identity) {
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(fnv1a(identity)));
  return std::string(name).append(file_ending);
}

std::optional<stored_transcript> read_transcript(const std::string& data_directory,
                                                 std::string_view identity) {
  std::optional<parsed_file> parsed =
      read_file(transcripts_folder(data_directory) + transcript_file_name(identity));
  if (!parsed || parsed->identity != identity) return std::nullopt;
  return std::move(parsed->transcript);
}

void save_transcript(const std::string& data_directory, std::string_view identity,
                     const stored_transcript& transcript) {
  const std::string folder = transcripts_folder(data_directory);
  make_folder(folder);
  const std::string name = transcript_file_name(identity);
  file_replacement replacement(folder + name, folder + "." + name + ".new", std::nullopt,
                               folder + ".lock");
  replacement.keep_mode(0600);
  line_writer& out = replacement.writer();
  std::string content(transcript_header);
  content.append("\n").append(line_escaped(identity)).append("\n");
  switch (transcript.status) {
    case stored_transcript::state::made:
      content.append(made_key).append("\n").append(transcript.text);
      break;
    case stored_transcript::state::waiting:
      content.append(waiting_key).append("\n");
      break;
    case stored_transcript::state::failed:
      content.append(failed_key)
          .append(std::to_string(transcript.runs))
          .append(" ")
          .append(line_escaped(transcript.reason))
          .append("\n");
      break;
  }
  out.raw(content);
  static_cast<void>(replacement.commit());  // without an old file it is never false
}

bool remove_transcript(const std::string& data_directory, std::string_view identity) {
  const std::string path = transcripts_folder(data_directory) + transcript_file_name(identity);
  std::optional<parsed_file> parsed = read_file(path);
  // A file of another identity under the same name stays: it is that call's.
  if (!parsed || parsed->identity != identity) return false;
  return ::unlink(path.c_str()) == 0;
}

void for_each_transcript(
    const std::string& data_directory,
    const std::function<void(const std::string& identity, const stored_transcript&)>& visit) {
  const std::string folder = transcripts_folder(data_directory);
  directory_stream entries(folder);
  if (!entries) return;
  while (dirent* entry = entries.next()) {
    std::string_view name = entry->d_name;
    if (name.size() != 16 + file_ending.size() || !name.ends_with(file_ending) ||
        name.find_first_not_of("0123456789abcdef") != 16)
      continue;
    std::optional<parsed_file> parsed = read_file(folder + std::string(name));
    if (parsed && transcript_file_name(parsed->identity) == name)
      visit(parsed->identity, parsed->transcript);
  }
}

}  // namespace amw
