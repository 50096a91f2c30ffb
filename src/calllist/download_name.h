// download_name.h: the name a downloaded recording is saved under.
#pragma once

#include <string>
#include <string_view>

#include "machine/call_index.h"
#include "text/code_page.h"

namespace amw {

// The Content-Disposition of a download: "attachment", the name of the call's day, minute and
// caller in ASCII ("2025-06-14_1305_Anna-Mueller.mp3": umlauts and ß spelt out, other letters
// without their accents, every other run of characters one '-'; "unknown" without a caller),
// and beside it the same name in UTF-8 with the caller's own letters (filename*=UTF-8''...).
// The extension is the sent file's, in lower case.
std::string attachment_disposition(const call_record& record, const code_page& page,
                                   std::string_view extension);

}  // namespace amw
