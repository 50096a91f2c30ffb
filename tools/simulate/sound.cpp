// sound.cpp: generated sounds for recordings and greetings, written as PCM WAV and A-law.
#include "sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace amw::simulate {

namespace {

// Generates sound one sample at a time and stores it as WAV, with an A-law copy on request. Each
// call of next() moves a sample index on, works out a value for the chosen pattern and scales it
// to 16 bits. Four patterns depend only on the time and the seed, while speech carries syllable,
// pitch and filter state from sample to sample. write_wav_file draws from the generator it is
// given, so a second file from the same generator goes on where the first ended.
constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double loudness = 0.35 * 32767.0;

// A note that starts sharply and fades, as a plucked or struck tone does.
double struck(double frequency, double since_start, double t, double fade) {
  // chime() asks for notes that have yet to begin, which gives a negative time here.
  if (since_start < 0) return 0.0;
  // The volume rises over 10 ms, because a note starting at full strength in mid-wave would click.
  const double attack = std::min(1.0, since_start / 0.01);
  const double envelope = attack * std::exp(-since_start * fade);
  return envelope *
         (std::sin(two_pi * frequency * t) + 0.3 * std::sin(2 * two_pi * frequency * t)) / 1.3;
}

void put_u16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

std::string wav_header(std::uint32_t sample_count) {
  const std::uint32_t data_bytes = sample_count * 2;
  std::string header = "RIFF";
  // The RIFF size leaves out the first 8 of the 44 header bytes: 8000 samples make 16000 data
  // bytes, a size field of 16036 and a file of 16044 bytes.
  put_u32(header, 36 + data_bytes);
  header += "WAVEfmt ";
  put_u32(header, 16);  // fmt chunk size
  put_u16(header, 1);   // PCM
  put_u16(header, 1);   // mono
  put_u32(header, sample_rate);
  put_u32(header, sample_rate * 2);  // bytes per second
  put_u16(header, 2);                // bytes per sample frame
  put_u16(header, 16);               // bits per sample
  header += "data";
  put_u32(header, data_bytes);
  return header;
}

}  // namespace

sample_generator::sample_generator(sound_pattern pattern, std::uint64_t seed)
    : pattern_(pattern), seed_(seed), random_(seed * 7919 + 17) {
  constexpr std::array<double, 5> bases{262.0, 294.0, 330.0, 349.0, 392.0};
  base_frequency_ = bases[seed % bases.size()];
}

double sample_generator::melody(double t) const {
  constexpr std::array<int, 8> steps{0, 4, 7, 12, 7, 4, 5, 2};
  constexpr double note_length = 0.3;
  const auto note = static_cast<std::uint64_t>(t / note_length);
  // The seed shifts the starting point in the tune. With seed 0 and t = 0.7 the note is 2, the
  // step 7 and the frequency 262 * 2^(7/12), about 393 Hz.
  const int step = steps[(note + seed_) % steps.size()];
  const double frequency = base_frequency_ * std::pow(2.0, step / 12.0);
  return struck(frequency, t - static_cast<double>(note) * note_length, t, 6.0);
}

double sample_generator::speech() {
  // The counter starts at 0, so the first sample already draws a syllable.
  if (syllable_left_ == 0) {
    // A syllable of 0.12 to 0.3 s, now and then a pause between words.
    syllable_length_ = random_.between(sample_rate * 12 / 100, sample_rate * 30 / 100);
    syllable_left_ = syllable_length_;
    syllable_voiced_ = !random_.chance(15);
    pitch_ = 110.0 + static_cast<double>(random_.below(70));
  }
  const double progress =
      1.0 - static_cast<double>(syllable_left_) / static_cast<double>(syllable_length_);
  --syllable_left_;
  // The squared sine is zero at the start of a syllable and falls back towards zero at its end, so
  // syllables of different pitch join without a click.
  const double envelope = std::pow(std::sin(std::numbers::pi * progress), 2.0);
  // The phase is kept as a fraction of a cycle and carried on, so a new pitch does not make the
  // wave jump.
  phase_ += pitch_ / sample_rate;
  phase_ -= std::floor(phase_);
  hiss_ += 0.25 * (random_.signed_unit() - hiss_);  // a soft low-pass keeps the hiss dull
  const double buzz = 2.0 * phase_ - 1.0;
  const double voice = syllable_voiced_ ? 0.55 * buzz + 0.45 * hiss_ : 0.05 * hiss_;
  return envelope * voice;
}

double sample_generator::beeps(double t) const {
  constexpr std::array<double, 4> low{697.0, 770.0, 852.0, 941.0};
  constexpr std::array<double, 3> high{1209.0, 1336.0, 1477.0};
  constexpr double period = 0.25;
  const auto beep = static_cast<std::uint64_t>(t / period);
  if (t - static_cast<double>(beep) * period > 0.15) return 0.0;
  // With seed 0, beep 1 gives digit 1, thus 770 and 1336 Hz. As 4 and 3 share no factor, the
  // twelve digits give twelve different pairs.
  const std::uint64_t digit = (beep * 2654435761ULL + seed_) % 12;
  return 0.5 * (std::sin(two_pi * low[digit % 4] * t) + std::sin(two_pi * high[digit % 3] * t));
}

double sample_generator::chime(double t) const {
  constexpr std::array<double, 4> ratios{1.0, 1.25, 1.5, 2.0};
  double value = 0.0;
  for (std::size_t i = 0; i < ratios.size(); ++i)
    value +=
        0.5 * struck(base_frequency_ * 2 * ratios[i], t - 0.3 * static_cast<double>(i), t, 3.0);
  return value;
}

double sample_generator::ringing(double t) const {
  constexpr double cycle = 2.5;  // one second of tone, one and a half of silence
  return std::fmod(t, cycle) < 1.0 ? std::sin(two_pi * 425.0 * t) : 0.0;
}

std::int16_t sample_generator::next() {
  const double t = static_cast<double>(index_++) / sample_rate;
  double value = 0.0;
  switch (pattern_) {
    case sound_pattern::melody:
      value = melody(t);
      break;
    case sound_pattern::speech:
      value = speech();
      break;
    case sound_pattern::beeps:
      value = beeps(t);
      break;
    case sound_pattern::chime:
      value = chime(t);
      break;
    case sound_pattern::ringing:
      value = ringing(t);
      break;
  }
  // Clamping comes before the cast, so the scaled value always fits 16 bits.
  return static_cast<std::int16_t>(std::clamp(value, -1.0, 1.0) * loudness);
}

std::uint8_t alaw_from_linear(std::int16_t sample) {
  constexpr std::array<int, 8> segment_end{0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int value = sample >> 3;  // A-law codes 13 bits
  int mask = 0xD5;
  if (value < 0) {
    mask = 0x55;
    // Maps -1 to 0 and -4096 to 4095, so both signs share the segment table and the largest
    // magnitude still falls in the last segment.
    value = -value - 1;
  }
  int segment = 0;
  while (segment < 8 && value > segment_end[static_cast<std::size_t>(segment)]) ++segment;
  if (segment == 8) return static_cast<std::uint8_t>(0x7F ^ mask);
  // Segments 0 and 1 have the same step size, hence the same shift. Sample 1000 becomes 125,
  // segment 2, mantissa 15, and 0x2F ^ 0xD5 gives 0xFA.
  const int mantissa = (segment < 2 ? value >> 1 : value >> segment) & 0x0F;
  return static_cast<std::uint8_t>(((segment << 4) | mantissa) ^ mask);
}

void write_wav_file(const std::string& path, sample_generator& source, std::uint32_t sample_count,
                    placement how, std::string* alaw, std::uint32_t alaw_limit) {
  output_file file(path, how);
  file.write(wav_header(sample_count));
  std::string block;
  block.reserve(8192);
  for (std::uint32_t i = 0; i < sample_count; ++i) {
    const std::int16_t sample = source.next();
    put_u16(block, static_cast<std::uint16_t>(sample));
    if (alaw && i < alaw_limit) *alaw += static_cast<char>(alaw_from_linear(sample));
    // Two bytes are added per sample, so the block reaches exactly 8192 after 4096 samples and
    // does not outgrow its reserve.
    if (block.size() >= 8192) {
      file.write(block);
      block.clear();
    }
  }
  file.write(block);
  file.close();
}

}  // namespace amw::simulate
