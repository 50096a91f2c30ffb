// state_upgrade.h: a state file of the version that knew a call by its number, date, time and
// caller alone.
//
// Two calls could share that identity (a reused number with the same caller in the same minute,
// calls without a four-digit number), and the second was never mailed. On reading such a state
// each call on disk whose older identity is marked takes that mark under its own identity, and
// an attempt in progress goes with it. Two calls that shared a marked identity both take the
// mark: a mail missed then stays missed, and the upgrade itself mails nothing. The marks of
// calls no longer on disk stay under their older identities until they are forgotten.
#pragma once

#include <string>

#include "machine/call_index.h"
#include "machine/notify_state.h"

namespace amw {

// The identity the previous version gave a call: number, date, time and caller.
std::string older_call_identity(const call_record& record);

// Moves the marks and attempts of the calls of the directory to their identities; the number of
// calls that took a mark.
size_t take_older_identities(notify_state& state, const std::string& directory);

}  // namespace amw
