// judgement_words.cpp: the words of a judgement's label and reason, for logs and files. A file
// of its own, so that a program that only reads stored judgements links none of the decoder
// and analysis, nor their tables made at start.
#include "judgement/recording_judgement.h"

namespace amw {

std::string_view label_word(recording_label label) {
  return label == recording_label::message ? "message" : "no message";
}

std::string_view reason_word(recording_reason reason) {
  switch (reason) {
    case recording_reason::speech:
      return "speech";
    case recording_reason::unreadable:
      return "unreadable";
    case recording_reason::empty:
      return "empty";
    case recording_reason::short_speech:
      return "short speech";
    case recording_reason::tone:
      return "tone";
    case recording_reason::noise:
      return "noise";
    case recording_reason::silence:
      return "silence";
  }
  return "unreadable";
}

}  // namespace amw
