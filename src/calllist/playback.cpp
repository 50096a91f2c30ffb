// playback.cpp: playback (being written).
#include "calllist/playback.h"

namespace amw {
void play_wave() {}
void play_mp3() {}
}  // namespace amw
