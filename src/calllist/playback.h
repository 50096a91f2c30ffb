// playback.h: sending a recording to the browser, as WAV or as MP3 made on first request.
#pragma once

namespace amw {

void play_wave();  // "playwave" + call number
void play_mp3();   // "play_mp3" + call number

}  // namespace amw
