// transcript_search.cpp: the transcripts that hold the search, by their calls' identities.
#include "calllist/transcript_search.h"

#include "machine/call_transcripts.h"
#include "text/case_fold.h"

namespace amw {

transcript_search::transcript_search(std::string_view text, const transcribed_calls& transcripts) {
  if (text.empty() || !transcripts.any()) return;
  std::u32string search;
  fold_utf8_case(text, search);
  std::u32string folded;  // each text folded into the same room
  for_each_transcript(transcripts.data_directory(),
                      [&](const std::string& identity, const stored_transcript& transcript) {
                        if (transcript.status != stored_transcript::state::made) return;
                        fold_utf8_case(transcript.text, folded);
                        if (folded.find(search) != std::u32string::npos) found_.insert(identity);
                      });
}

}  // namespace amw
