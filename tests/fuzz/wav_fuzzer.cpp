// wav_fuzzer.cpp: the judgement of a recording, fed hostile WAV files.
//
// Whatever the header claims (chunk sizes past the end, formats nobody writes, a data size of
// 0 or 0xFFFFFFFF), the judgement must end with a result that holds together: a label that
// fits the reason, speech within the recording, and no more speech than length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "judgement/judgement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  const std::string path = data_dir() + "CALL0001.WAV";
  lay_out({{"CALL0001.WAV", std::string(reinterpret_cast<const char*>(data), size)}});
  amw::recording_judgement judged = amw::judge_recording(path);
  using amw::recording_label, amw::recording_reason;
  const bool is_message = judged.label == recording_label::message;
  require(is_message == (judged.reason == recording_reason::speech ||
                         judged.reason == recording_reason::unreadable),
          "the label fits the reason");
  require(judged.reason != recording_reason::unreadable || !judged.problem.empty(),
          "an unreadable file says what it is");
  require(judged.length_ms >= 0 && judged.speech_ms >= 0, "no negative time");
  require(judged.speech_ms <= judged.length_ms, "no more speech than recording");
  require(
      judged.speech_start_ms <= judged.speech_end_ms && judged.speech_end_ms <= judged.length_ms,
      "the speech lies within the recording");
  require(size > 0 || judged.reason == recording_reason::empty, "no bytes is empty");
  return 0;
}
