// judgement.h: whether a recording holds a message, decided by listening to it.
//
// Many recordings on a private line hold nothing: the caller hung up at the greeting, the line
// carried a busy tone, a fax machine called, or silence ran until the machine stopped. The
// judgement reads the recording's WAV file once, as a stream, and finds its speech: 20 ms
// frames above the recording's own noise floor that are voiced or not spectrally flat, and
// not part of a steady tone. Less than half a second of speech in all is no message; in doubt
// (a file it cannot read) it is a message, since a message taken for nothing is the costly
// mistake.
//
// It stands on the platform layer alone: no request, no configuration, no call files. What
// the judgement is used for (the calls list, the mail) is its callers' business.
#pragma once

#include <string>

#include "judgement/recording_judgement.h"

namespace amw {

// Judges the recording at path. Never throws for what the file holds; a file that cannot be
// opened or read is unreadable.
recording_judgement judge_recording(const std::string& path);

}  // namespace amw
