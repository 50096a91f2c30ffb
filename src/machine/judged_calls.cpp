// judged_calls.cpp: a call's judgement found by its identity.
#include "machine/judged_calls.h"

#include "machine/call_identity.h"

namespace amw {

judged_calls::judged_calls(const std::string& data_directory)
    : judged_(read_judged_recordings(data_directory).judged) {}

bool judged_calls::holds_no_message(const std::string& directory, const call_record& record,
                                    call_kind kind) {
  // Nothing judged: no recording's size is looked up, so the list costs what it did.
  if (judged_.empty() || kind != call_kind::voice_record || !is_call_number(record.call_number))
    return false;
  std::optional<std::uint64_t> bytes = recording_size(directory, record);
  if (!bytes) return false;
  form_call_identity(record, {}, bytes, identity_);
  auto found = judged_.find(identity_);
  return found != judged_.end() && found->second.label == recording_label::no_message;
}

}  // namespace amw
