// sample_set.h: making a whole sample data directory.
#pragma once

#include <string>

#include "options.h"

namespace amw::simulate {

// Makes the set that the options describe in options.dir and reports it on stdout.
void make_sample_set(const options& o);

// Writes a few WAV files (and one file that is not a sound) into the two directories,
// creating them; returns the number of WAV files.
int write_sound_dirs(const std::string& welcome_dir, const std::string& ringing_dir);

}  // namespace amw::simulate
