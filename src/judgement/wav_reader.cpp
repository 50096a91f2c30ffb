// wav_reader.cpp: the RIFF chunks walked to the data, and the samples decoded block by block.
#include "judgement/wav_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "judgement/g711.h"
#include "platform/retry.h"
#include "platform/safe_open.h"

namespace amw {
namespace {

constexpr uint16_t format_pcm = 1;
constexpr uint16_t format_a_law = 6;
constexpr uint16_t format_mu_law = 7;
constexpr uint16_t format_extensible = 0xFFFE;
constexpr uint32_t unknown_data_size = 0xFFFFFFFF;
constexpr uint16_t most_channels = 8;

// The GUID of an extensible header's sub-format, after its first two bytes (the format tag).
constexpr unsigned char guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t little_16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
uint32_t little_32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The code of a format tag with its sample size, or false for a combination not taken.
bool code_of(uint16_t tag, uint16_t bits, sample_code& code) {
  if (tag == format_pcm && bits == 8)
    code = sample_code::unsigned_8;
  else if (tag == format_pcm && bits == 16)
    code = sample_code::signed_16;
  else if (tag == format_a_law && bits == 8)
    code = sample_code::a_law;
  else if (tag == format_mu_law && bits == 8)
    code = sample_code::mu_law;
  else
    return false;
  return true;
}

// The sample values of each 8-bit code, from -1 to 1, made once.
struct code_tables {
  float unsigned_8[256], a_law[256], mu_law[256];
  code_tables() {
    for (int code = 0; code < 256; ++code) {
      unsigned_8[code] = static_cast<float>(code - 128) / 128.0f;
      a_law[code] = static_cast<float>(decode_a_law(static_cast<uint8_t>(code))) / 32768.0f;
      mu_law[code] = static_cast<float>(decode_mu_law(static_cast<uint8_t>(code))) / 32768.0f;
    }
  }
};
const code_tables tables;

}  // namespace

wav_reader::wav_reader(const std::string& path) {
  fd_ = open_regular_file(path, O_RDONLY);
  if (!fd_) {
    unreadable(std::string("cannot be opened: ") + std::strerror(errno));
    return;
  }
  read_header();
}

void wav_reader::unreadable(std::string problem) {
  state_ = header::unreadable;
  problem_ = std::move(problem);
}

// Makes at least wanted bytes (at most the buffer's size) stand buffered, unless the file
// ends first; false then.
bool wav_reader::fill(size_t wanted) {
  if (end_ - begin_ >= wanted) return true;
  std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < wanted && !at_end_) {
    ssize_t got =
        retry_interrupted([&] { return ::read(fd_.get(), buffer_ + end_, buffer_size - end_); });
    if (got < 0) failed_ = true;
    if (got <= 0)
      at_end_ = true;
    else
      end_ += static_cast<size_t>(got);
  }
  return end_ - begin_ >= wanted;
}

// Passes over count bytes: those buffered, then the rest by seeking. False when the file
// ends before.
bool wav_reader::skip(uint64_t count) {
  uint64_t buffered = end_ - begin_;
  if (count <= buffered) {
    begin_ += static_cast<size_t>(count);
    return true;
  }
  begin_ = end_ = 0;
  count -= buffered;
  off_t here = ::lseek(fd_.get(), 0, SEEK_CUR);
  struct stat info;
  if (here < 0 || ::fstat(fd_.get(), &info) != 0) return false;
  if (info.st_size < here || static_cast<uint64_t>(info.st_size - here) < count) return false;
  return ::lseek(fd_.get(), static_cast<off_t>(count), SEEK_CUR) >= 0;
}

void wav_reader::read_header() {
  if (!fill(1)) {
    if (failed_) return unreadable("cannot be read");
    state_ = header::empty;  // a file of no bytes: the recording never started
    return;
  }
  if (!fill(12) || std::memcmp(buffer_ + begin_, "RIFF", 4) != 0 ||
      std::memcmp(buffer_ + begin_ + 8, "WAVE", 4) != 0)
    return unreadable("no RIFF WAVE header");
  begin_ += 12;
  bool have_format = false;
  while (fill(8)) {
    const unsigned char* chunk = buffer_ + begin_;
    uint32_t size = little_32(chunk + 4);
    bool is_format = std::memcmp(chunk, "fmt ", 4) == 0;
    bool is_data = std::memcmp(chunk, "data", 4) == 0;
    begin_ += 8;
    if (is_data) {
      if (!have_format) return unreadable("no fmt chunk before the data");
      state_ = header::readable;
      data_left_ = size == 0 || size == unknown_data_size ? UINT64_MAX : size;
      return;
    }
    if (is_format) {
      if (!take_format(size)) return;
      have_format = true;
    }
    if (!skip(static_cast<uint64_t>(size) + (size & 1))) break;  // chunks are padded to even
  }
  if (failed_) return unreadable("cannot be read");
  if (!have_format) return unreadable("no fmt chunk");
  state_ = header::empty;  // a format and no data chunk: no sample was written
}

// Reads the fmt chunk's fields, leaving its bytes to be skipped. False (the reader made
// unreadable) for a format that is not taken.
bool wav_reader::take_format(uint32_t chunk_size) {
  if (chunk_size < 16 || !fill(16)) {
    unreadable("a fmt chunk of " + std::to_string(chunk_size) + " bytes");
    return false;
  }
  const unsigned char* fields = buffer_ + begin_;
  uint16_t tag = little_16(fields);
  uint16_t channels = little_16(fields + 2);
  uint32_t rate = little_32(fields + 4);
  uint16_t bits = little_16(fields + 14);
  if (tag == format_extensible) {
    if (chunk_size < 40 || !fill(40) ||
        std::memcmp(buffer_ + begin_ + 26, guid_tail, sizeof guid_tail) != 0) {
      unreadable("an extensible format of another kind");
      return false;
    }
    tag = little_16(buffer_ + begin_ + 24);
  }
  std::string described = "format " + std::to_string(tag) + ", " + std::to_string(bits) +
                          " bits, " + std::to_string(rate) + " Hz, " + std::to_string(channels) +
                          " channels";
  if (!code_of(tag, bits, format_.code) || rate < 8000 || rate > 48000 || channels == 0 ||
      channels > most_channels) {
    unreadable(described);
    return false;
  }
  format_.sample_rate = rate;
  format_.channels = channels;
  bytes_per_sample_ = bits / 8;
  return true;
}

size_t wav_reader::read(float* samples, size_t capacity) {
  if (state_ != header::readable) return 0;
  const size_t frame_bytes = bytes_per_sample_ * format_.channels;
  const float* table = format_.code == sample_code::a_law    ? tables.a_law
                       : format_.code == sample_code::mu_law ? tables.mu_law
                                                             : tables.unsigned_8;
  const float share = 1.0f / static_cast<float>(format_.channels);
  size_t count = 0;
  while (count < capacity && data_left_ >= frame_bytes && fill(frame_bytes)) {
    size_t whole = (end_ - begin_) / frame_bytes;
    if (whole > capacity - count) whole = capacity - count;
    if (whole > data_left_ / frame_bytes) whole = static_cast<size_t>(data_left_ / frame_bytes);
    const unsigned char* at = buffer_ + begin_;
    if (frame_bytes == 1) {  // the machine's own: one channel of 8-bit codes
      for (size_t i = 0; i < whole; ++i) samples[count++] = table[at[i]];
    } else {
      for (size_t i = 0; i < whole; ++i) {
        float sum = 0;
        for (uint16_t channel = 0; channel < format_.channels; ++channel) {
          if (bytes_per_sample_ == 2) {
            sum += static_cast<float>(static_cast<int16_t>(little_16(at))) / 32768.0f;
            at += 2;
          } else {
            sum += table[*at++];
          }
        }
        samples[count++] = format_.channels == 1 ? sum : sum * share;
      }
    }
    begin_ += whole * frame_bytes;
    if (data_left_ != UINT64_MAX) data_left_ -= whole * frame_bytes;
  }
  return count;
}

}  // namespace amw
