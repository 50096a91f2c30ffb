// wav_reader.h: a recording's WAV file read as a stream of mono samples.
//
// The answering machine chooses the format, so the reader takes what a telephone recording is
// written in: 8-bit PCM (unsigned, centred on 128), 16-bit PCM, A-law and mu-law, 8 to 48 kHz,
// one or more channels (averaged), in a plain or a WAVE_FORMAT_EXTENSIBLE header, with any
// other chunks around. A data size of 0 or 0xFFFFFFFF (a writer that never came back to fill
// it in) and one larger than the file both read to the end of the file. The file is read in
// blocks, never whole, so its length costs time but no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

namespace amw {

enum class sample_code { unsigned_8, signed_16, a_law, mu_law };

struct wav_format {
  sample_code code = sample_code::signed_16;
  uint32_t sample_rate = 0;  // samples a second, 8000 to 48000
  uint16_t channels = 0;
};

class wav_reader {
 public:
  enum class header { readable, unreadable, empty };

  // Opens the file and reads its header. A file that cannot be opened or whose format is none
  // of the above is unreadable (problem() says why); one of no bytes, or with a format but no
  // data chunk, is empty.
  explicit wav_reader(const std::string& path);

  header state() const { return state_; }
  // What made the file unreadable, in a few words ("format 3, 32 bits, 44100 Hz").
  const std::string& problem() const { return problem_; }
  const wav_format& format() const { return format_; }

  // Reads up to capacity samples, the channels of each averaged, as values from -1 to 1.
  // Returns how many it read: 0 at the end of the data (or of a readable file's header that
  // was not readable). A failed read ends the data; failed() then says so.
  size_t read(float* samples, size_t capacity);
  bool failed() const { return failed_; }

 private:
  bool fill(size_t wanted);
  bool skip(uint64_t count);
  void read_header();
  bool take_format(uint32_t chunk_size);
  void unreadable(std::string problem);

  unique_fd fd_;
  header state_ = header::unreadable;
  std::string problem_;
  wav_format format_;
  size_t bytes_per_sample_ = 0;  // of one channel
  uint64_t data_left_ = 0;       // bytes of the data chunk not yet taken
  bool failed_ = false;
  bool at_end_ = false;
  static constexpr size_t buffer_size = 64 * 1024;
  unsigned char buffer_[buffer_size];
  size_t begin_ = 0;  // the buffered bytes not yet taken: [begin_, end_)
  size_t end_ = 0;
};

}  // namespace amw
