// playback.cpp: the audio response of a call, and making its MP3 file with the encoder.
#include "calllist/playback.h"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "calllist/byte_range.h"
#include "calllist/call_access.h"
#include "calllist/calls_list_keys.h"
#include "calllist/download_name.h"
#include "machine/call_index.h"
#include "machine/mp3_file.h"
#include "platform/file_lock.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/retry.h"
#include "platform/safe_open.h"
#include "platform/shell.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"
#include "text/text.h"
#include "web/failure_page.h"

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

// The head of an audio answer, for an accepted call number (four digits). The browser seeks by
// asking for parts (Accept-Ranges); the recording is not kept in its disk cache after the
// session, nor taken for anything but audio.
void send_sound_head(request_context& context, const form_texts& form, std::string disposition,
                     const byte_range& range, uint64_t size) {
  using answer = byte_range::answer;
  response_head& head = context.head;
  if (range.kind == answer::part) head.status = "206 Partial Content";
  if (range.kind == answer::unsatisfiable) head.status = "416 Range Not Satisfiable";
  head.fields = {{"Content-type", std::string(form.content_type)},
                 {"Content-Disposition", std::move(disposition)},
                 {"Cache-Control", "no-store"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Accept-Ranges", "bytes"}};
  const std::string whole = std::to_string(size);
  if (range.kind == answer::part) {
    head.fields.push_back({"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                std::to_string(range.first + range.length - 1) +
                                                "/" + whole});
  }
  if (range.kind == answer::unsatisfiable)
    head.fields.push_back({"Content-Range", "bytes */" + whole});
  head.fields.push_back({"Content-Length", std::to_string(range.length)});
  send_head(context.response, head);
}

// Waits until a non-blocking standard output takes bytes again.
void wait_for_output() {
  pollfd output = {STDOUT_FILENO, POLLOUT, 0};
  static_cast<void>(retry_interrupted([&] { return ::poll(&output, 1, -1); }));
}

// Sends up to length bytes from the offset on; a file that ended sooner sends what it has.
void copy_blocks(int input, const std::string& name, off_t offset, uint64_t length) {
  std::string block(block_size, '\0');
  while (length > 0) {
    ssize_t count = retry_interrupted([&] {
      return ::pread(input, block.data(), std::min<uint64_t>(block.size(), length), offset);
    });
    if (count < 0) throw_io_error("read", name);
    if (count == 0) return;
    offset += count;
    length -= static_cast<uint64_t>(count);
    std::string_view rest(block.data(), static_cast<size_t>(count));
    while (!rest.empty()) {
      ssize_t written =
          retry_interrupted([&] { return ::write(STDOUT_FILENO, rest.data(), rest.size()); });
      if (written < 0 && errno == EAGAIN)
        wait_for_output();
      else if (written < 0)
        throw_io_error("write", "standard output");
      else if (written > 0)
        rest.remove_prefix(static_cast<size_t>(written));
    }
  }
}

// Streams the bytes of the range to standard output, letting the kernel copy where it can.
void stream_range(int input, const std::string& name, const byte_range& range) {
  off_t offset = static_cast<off_t>(range.first);
  uint64_t length = range.length;
  while (length > 0) {
    ssize_t sent = retry_interrupted([&] {
      return ::sendfile(STDOUT_FILENO, input, &offset, std::min<uint64_t>(block_size, length));
    });
    if (sent == 0) return;
    if (sent > 0) {
      length -= static_cast<uint64_t>(sent);
      continue;
    }
    if (errno == EAGAIN) {
      wait_for_output();
      continue;
    }
    // Outputs the kernel cannot send to: the rest goes block by block.
    if (errno == EINVAL || errno == ENOSYS) return copy_blocks(input, name, offset, length);
    throw_io_error("send", name);
  }
}

// The list's own refusal for a call that cannot be played.
outcome refuse_play(request_context& context) {
  write_no_call_page(context, "Play call", "This call cannot be played.");
  return outcome::page_written();
}

}  // namespace

outcome play_call(request_context& context, sound_form form, std::string_view requested,
                  sound_use use) {
  const form_texts& texts = form == sound_form::wav ? wav_form : mp3_form;
  const std::string call_number(requested);
  context.log.write((use == sound_use::play ? "Playing call " : "Downloading call ") + call_number +
                    " as " + std::string(texts.name) + ".");
  // A call that is not there, has no such sound file or may not be played by this client gets
  // the refusal page, and no encoder runs for it.
  const std::string& directory = context.calls.directory;
  if (!call_acceptable(context, directory, call_number)) return refuse_play(context);
  const std::string mp3 = call_file_name(directory, call_number, ".mp3");
  if (form == sound_form::mp3 && !context.config.mp3_encoder.empty() && !plain_file_exists(mp3)) {
    if (!plain_file_exists(call_file_name(directory, call_number, ".wav")))
      return refuse_play(context);
    // Made as amw_notify makes it, under the same lock: once for both.
    mp3_made made = make_mp3_file(context.log, context.config.mp3_encoder, directory, call_number);
    if (made == mp3_made::stopped) return outcome::page_written();  // nobody left to answer
    // A failed encoder is told: the answer is never an empty recording. An encoder ended by a
    // signal may have left an MP3: whatever is there is sent.
    if (made == mp3_made::not_made || !plain_file_exists(mp3))
      return outcome::warning("Cant make the MP3 of call " + call_number);
  }
  // Opened without following a link out of the call directory.
  const std::string name = call_file_name(directory, call_number, texts.extension);
  unique_fd input = open_regular_file(name, O_RDONLY | O_NOFOLLOW);
  struct stat info;
  if (!input || ::fstat(input.get(), &info) != 0) return refuse_play(context);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  byte_range range = requested_range(context.request.http_range, size);
  if (range.kind == byte_range::answer::whole_file) range.length = size;
  std::string disposition = "inline; filename=CALL" + call_number + std::string(texts.extension);
  if (use == sound_use::download) {
    std::optional<call_record> record = allowed_record(context.access, directory, call_number);
    if (!record) return refuse_play(context);
    disposition =
        attachment_disposition(*record, *context.config.machine_code_page, texts.extension);
  }
  send_sound_head(context, texts, std::move(disposition), range, size);
  context.response.flush();
  context.log.flush();  // the body may take minutes, or never end
  stream_range(input.get(), name, range);
  return outcome::page_written();
}

outcome play_wave(request_context& context, const form_fields& input) {
  return play_call(context, sound_form::wav, call_number_argument(input, calls_keys::play_wave));
}

outcome play_mp3(request_context& context, const form_fields& input) {
  return play_call(context, sound_form::mp3, call_number_argument(input, calls_keys::play_mp3));
}

outcome download_call(request_context& context, const form_fields& input) {
  return play_call(context, context.config.mp3_enabled ? sound_form::mp3 : sound_form::wav,
                   call_number_argument(input, calls_keys::download), sound_use::download);
}

}  // namespace amw
