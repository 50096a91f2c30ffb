// sound.h: generated sounds for recordings and greetings, written as PCM WAV and A-law.
#pragma once

#include <cstdint>
#include <string>

#include "output_file.h"
#include "random_source.h"

namespace amw::simulate {

// Telephone sound: the machine records ISDN calls at 8 kHz.
constexpr unsigned sample_rate = 8000;

enum class sound_pattern {
  melody,   // a short tune, as if the caller held a music box to the phone
  speech,   // voiced buzz and hiss in syllables, the rhythm of someone talking
  beeps,    // touch tones
  chime,    // a rising greeting chime
  ringing,  // ringing tone
};

// An endless stream of 16-bit samples of one pattern; the seed varies the pitch and the
// sequence, so different calls sound different.
class sample_generator {
 public:
  sample_generator(sound_pattern pattern, std::uint64_t seed);
  std::int16_t next();

 private:
  double melody(double t) const;
  double speech();
  double beeps(double t) const;
  double chime(double t) const;
  double ringing(double t) const;

  sound_pattern pattern_;
  std::uint64_t seed_;
  random_source random_;
  std::uint64_t index_ = 0;
  double base_frequency_;
  // speech: current syllable, its length and the state of the hiss filter
  std::uint64_t syllable_left_ = 0;
  std::uint64_t syllable_length_ = 1;
  bool syllable_voiced_ = true;
  double pitch_ = 140.0;
  double phase_ = 0.0;
  double hiss_ = 0.0;
};

// Writes a mono 16-bit PCM WAV file of sample_count samples from source. When alaw is not
// null it receives the first alaw_limit samples in G.711 A-law (the .ALW companion).
void write_wav_file(const std::string& path, sample_generator& source, std::uint32_t sample_count,
                    placement how, std::string* alaw = nullptr, std::uint32_t alaw_limit = 0);

// One 16-bit sample in G.711 A-law.
std::uint8_t alaw_from_linear(std::int16_t sample);

}  // namespace amw::simulate
