// speech_span.cpp: the recording decoded, the span's samples written as 16-bit PCM.
#include "notify/speech_span.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "judgement/wav_reader.h"
#include "text/text.h"

namespace amw {

namespace {

constexpr size_t header_size = 44;

void put_16(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}
void put_32(unsigned char* at, std::uint32_t value) {
  put_16(at, value & 0xFFFF);
  put_16(at + 2, value >> 16);
}

// A plain PCM header: RIFF, fmt (16-bit, one channel) and the data chunk of the samples.
void fill_header(unsigned char* header, std::uint32_t sample_rate, std::uint64_t samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
  std::copy_n("RIFF", 4, header);
  put_32(header + 4, 36 + data_bytes);
  std::copy_n("WAVEfmt ", 8, header + 8);
  put_32(header + 16, 16);
  put_16(header + 20, 1);  // PCM
  put_16(header + 22, 1);  // one channel
  put_32(header + 24, sample_rate);
  put_32(header + 28, sample_rate * 2);
  put_16(header + 32, 2);
  put_16(header + 34, 16);
  std::copy_n("data", 4, header + 36);
  put_32(header + 40, data_bytes);
}

std::int16_t pcm_of(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

std::uint64_t sample_at(std::int64_t ms, std::uint32_t rate) {
  return ms <= 0 ? 0 : static_cast<std::uint64_t>(ms) * rate / 1000;
}

}  // namespace

bool write_speech_span(const std::string& recording, std::int64_t start_ms, std::int64_t end_ms,
                       int descriptor, written_span& written) {
  wav_reader reader(recording);
  if (reader.state() == wav_reader::header::unreadable) {
    errno = 0;
    return false;
  }
  // A recording without samples gives a file without samples, and the command no words.
  const std::uint32_t rate = reader.format().sample_rate == 0 ? 8000 : reader.format().sample_rate;
  const std::uint64_t first = sample_at(start_ms - speech_margin.count(), rate);
  const std::uint64_t last = sample_at(end_ms + speech_margin.count(), rate);
  unsigned char header[header_size] = {};
  if (!write_all(descriptor, {reinterpret_cast<char*>(header), header_size})) return false;
  std::vector<float> block(8192);
  std::vector<std::int16_t> out;
  std::uint64_t at = 0, samples = 0;
  while (at < last) {
    const size_t count = reader.read(block.data(), block.size());
    if (count == 0) break;
    out.clear();
    for (size_t i = 0; i < count; ++i, ++at)
      if (at >= first && at < last) out.push_back(pcm_of(block[i]));
    // The host is little-endian like the file (amd64, arm64): the samples go as they are.
    if (!write_all(descriptor, {reinterpret_cast<const char*>(out.data()), out.size() * 2}))
      return false;
    samples += out.size();
  }
  if (reader.failed()) return false;
  fill_header(header, rate, samples);
  if (::pwrite(descriptor, header, header_size, 0) != static_cast<ssize_t>(header_size))
    return false;
  written = {samples, rate};
  return true;
}

}  // namespace amw
