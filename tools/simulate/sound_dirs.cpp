// sound_dirs.cpp: the directories of welcome and ringing sounds the caller form offers.
#include <array>

#include "output_file.h"
#include "sample_set.h"
#include "sound.h"

namespace amw::simulate {

namespace {

struct sound_file {
  std::string_view name;
  sound_pattern pattern;
  double seconds;
};

int write_sounds(const std::string& dir, std::span<const sound_file> files) {
  make_directory(dir);
  for (const sound_file& file : files) {
    sample_generator source(file.pattern, file.name.size());
    write_wav_file(join_path(dir, file.name), source,
                   static_cast<std::uint32_t>(file.seconds * sample_rate), placement::direct);
  }
  return static_cast<int>(files.size());
}

}  // namespace

int write_sound_dirs(const std::string& welcome_dir, const std::string& ringing_dir) {
  // Names in mixed case: the form shows them in lower case.
  static constexpr std::array<sound_file, 3> welcome{{
      {"hallo.wav", sound_pattern::chime, 1.5},
      {"Firma.WAV", sound_pattern::speech, 2.0},
      {"urlaub.wav", sound_pattern::melody, 2.0},
  }};
  static constexpr std::array<sound_file, 2> ringing{{
      {"klingel.wav", sound_pattern::ringing, 3.0},
      {"RING2.WAV", sound_pattern::beeps, 1.0},
  }};
  const int count = write_sounds(welcome_dir, welcome) + write_sounds(ringing_dir, ringing);
  // Not a sound: the form must not offer it.
  write_file(join_path(welcome_dir, "liesmich.txt"), "Begr\x81\xE1ungen als WAV, 8 kHz mono.\r\n");
  return count;
}

}  // namespace amw::simulate
