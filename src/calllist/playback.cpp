// playback.cpp: the audio response of a call, and making its MP3 file with the encoder.
#include "calllist/playback.h"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "calllist/call_actions.h"
#include "calllist/call_index.h"
#include "calllist/calls_list_keys.h"
#include "common/failure_page.h"
#include "common/file_helpers.h"
#include "common/text.h"
#include "platform/file_lock.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/shell.h"
#include "platform/unique_fd.h"

namespace amw {

namespace {

struct form_texts {
  std::string_view name;  // in the log line
  std::string_view content_type;
  std::string_view extension;  // of the file sent and of the name in the header
};

constexpr form_texts wav_form{"wav", "audio/x-wav", ".WAV"};
constexpr form_texts mp3_form{"mp3", "audio/mp3", ".MP3"};

// One block of a send where the kernel cannot copy from the file to the output itself.
constexpr size_t block_size = 256 * 1024;

// The call number goes into the header as the request gives it, refused or not; a byte that
// would end the header line early is sent as '_'.
std::string header_text(std::string_view text) {
  std::string safe(text);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  return safe;
}

void write_sound_header(request_context& context, const form_texts& form,
                        std::string_view call_number) {
  // The browser may keep a recording for its own playing and seeking, but no shared cache.
  context.head.fields = {
      {"Content-type", std::string(form.content_type)},
      {"Content-Disposition",
       "inline; filename=CALL" + header_text(call_number) + std::string(form.extension)},
      {"Cache-Control", "private"},
      {"X-Content-Type-Options", "nosniff"}};
  send_head(context.response, context.head);
}

// Waits until a non-blocking standard output takes bytes again.
void wait_for_output() {
  pollfd output = {STDOUT_FILENO, POLLOUT, 0};
  while (::poll(&output, 1, -1) < 0 && errno == EINTR) {
  }
}

void copy_blocks(int input, const std::string& name) {
  std::string block(block_size, '\0');
  for (;;) {
    ssize_t count = ::read(input, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw_io_error("read", name);
    if (count == 0) return;
    std::string_view rest(block.data(), static_cast<size_t>(count));
    while (!rest.empty()) {
      ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
      if (written < 0 && errno == EAGAIN)
        wait_for_output();
      else if (written < 0 && errno != EINTR)
        throw_io_error("write", "standard output");
      else if (written > 0)
        rest.remove_prefix(static_cast<size_t>(written));
    }
  }
}

// Streams the file to standard output, letting the kernel copy where it can.
void stream_file(int input, const std::string& name) {
  for (;;) {
    ssize_t sent = ::sendfile(STDOUT_FILENO, input, nullptr, block_size);
    if (sent == 0) return;
    if (sent > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      wait_for_output();
      continue;
    }
    // Outputs the kernel cannot send to: the rest goes block by block.
    if (errno == EINVAL || errno == ENOSYS) return copy_blocks(input, name);
    throw_io_error("send", name);
  }
}

// Sends the bytes of a regular file after what is already in the response; a file that is
// missing or cannot be opened sends nothing, so the response is the header alone. A symbolic
// link in place of a recording is not followed out of the call directory.
void send_file(request_context& context, const std::string& path) {
  std::string name = name_on_disk(path);
  unique_fd input = open_regular_file(name, O_RDONLY | O_NOFOLLOW);
  if (!input) return;
  context.response.flush();
  context.log.flush();  // the body may take minutes, or never end
  stream_file(input.get(), name);
}

// The encoder's file becomes the MP3 file only complete and on disk, and only when it is
// still the regular file made for it.
void finish_mp3(activity_log& log, const std::string& temporary, const std::string& mp3) {
  unique_fd written = open_regular_file(temporary, O_RDONLY | O_NOFOLLOW);
  struct stat info;
  if (!written || ::fstat(written.get(), &info) != 0 || info.st_size == 0) {
    log.write("Error - Encoder wrote no file " + std::string(name_part(temporary)));
    return;
  }
  if (::fsync(written.get()) != 0) throw_io_error("fsync", temporary);
  written.reset();
  if (::rename(temporary.c_str(), mp3.c_str()) != 0) throw_io_error("rename", temporary);
  log.write("Creating finished, Play!");
}

// Runs the encoder for a call that has no MP3 yet. False when nothing is to be sent.
bool make_mp3(request_context& context, const std::string& directory,
              const std::string& call_number) {
  activity_log& log = context.log;
  std::string mp3 = directory + "CALL" + call_number + ".mp3";
  // One lock for the directory's MP3 files: two requests for the same new MP3 make it once.
  // Without it (a read-only directory) the encoder cannot write there either, and says so.
  std::variant<file_lock, file_lock::failure> lock =
      file_lock::take(directory + ".mp3encoder.lock");
  if (plain_file_exists(mp3)) return true;  // made by the request we waited for
  log.write("MP3 do not exist - creating...");
  std::string temporary = mp3_work_file(directory, call_number);
  // Made here, so that the encoder writes into a file of ours and not through a link planted
  // under the name; it gets the mode of the files the front end makes.
  if (!create_new_file(temporary)) {
    log.write("Error - " + failure_text("create", temporary, errno));
    return false;
  }
  std::string wave = call_file_name(directory, call_number, ".wav");
  // Only the recording itself goes to the encoder, never what a link in its place names.
  struct stat entry;
  if (::lstat(wave.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
    log.write("Error - No recording to encode: " + std::string(name_part(wave)));
    return false;
  }
  std::string command =
      context.config.mp3_encoder + " " + shell_quote(wave) + " " + shell_quote(temporary);
  context.response.flush();  // the header goes out before the encoder runs
  log.flush();
  command_result result = run_shell_command(command);
  if (result.how == command_result::end::exited && result.exit_code == 0) {
    finish_mp3(log, temporary, mp3);
    return true;
  }
  ::unlink(temporary.c_str());
  switch (result.how) {
    case command_result::end::exited:
      log.write("Error - Encodertask result ExitCode: " + int_to_text(result.exit_code));
      return false;
    case command_result::end::abnormal:
      return true;  // whatever MP3 is there may still be sent
    case command_result::end::not_started:
      log.write("Error - Cannot start " + command_shell() + ": " +
                std::strerror(result.error_number));
      return false;
    case command_result::end::stopped:
      log.write("Error - Encodertask stopped: the request has ended.");
      return false;
  }
  return false;
}

}  // namespace

void play_call(request_context& context, sound_form form, std::string_view requested) {
  const form_texts& texts = form == sound_form::wav ? wav_form : mp3_form;
  const std::string call_number(requested);
  context.log.write("Playing call " + call_number + " as " + std::string(texts.name) + ".");
  write_sound_header(context, texts, call_number);
  // The checks come after the header: a refused request gets the header alone.
  const std::string& directory = context.calls.directory;
  if (!call_acceptable(context, directory, call_number)) return;
  if (form == sound_form::mp3 && !context.config.mp3_encoder.empty() &&
      !plain_file_exists(directory + "CALL" + call_number + ".mp3") &&
      !make_mp3(context, directory, call_number))
    return;
  send_file(context, call_file_name(directory, call_number, texts.extension));
}

std::string mp3_work_file(const std::string& directory, std::string_view call_number) {
  return directory + ".CALL" + std::string(call_number) + ".new.mp3";
}

outcome play_wave(request_context& context, const form_fields& input) {
  play_call(context, sound_form::wav, call_number_argument(input, calls_keys::play_wave));
  return outcome::page_written();
}

outcome play_mp3(request_context& context, const form_fields& input) {
  play_call(context, sound_form::mp3, call_number_argument(input, calls_keys::play_mp3));
  return outcome::page_written();
}

}  // namespace amw
