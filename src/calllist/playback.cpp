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
#include "calllist/mp3_file.h"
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
void send_file(line_writer& out, const std::string& path) {
  std::string name = name_on_disk(path);
  unique_fd input = open_regular_file(name, O_RDONLY | O_NOFOLLOW);
  if (!input) return;
  out.flush();
  stream_file(input.get(), name);
}

// Makes the MP3 of a call that has none yet. False when nothing is to be sent.
bool make_mp3(request_context& context, const std::string& directory,
              const std::string& call_number) {
  // The header goes out before the encoder runs.
  auto send_header = [&context] { context.response.flush(); };
  switch (make_mp3_file(context.log, context.config.mp3_encoder, directory, call_number, {},
                        send_header)) {
    case mp3_made::ready:
    case mp3_made::ended_abnormally:  // whatever MP3 is there may still be sent
      return true;
    case mp3_made::not_made:
      return false;
    case mp3_made::stopped:  // the request has ended: nothing more is sent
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
  send_file(context.response, call_file_name(directory, call_number, texts.extension));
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
