// mail_text.h: the encodings of an Internet mail, so that any text can go into one safely.
//
// A header line can only carry ASCII, and a CR or LF in a value would begin a header of its
// own. Header texts that hold anything but printable ASCII therefore go in as RFC 2047 encoded
// words (UTF-8, base64), parameters as RFC 2231 values, and every body part as base64.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace amw {

// The machine's code-page text as UTF-8, each control byte (CR and LF included) a space.
std::string utf8_of_machine_text(std::string_view text, const code_page& page);

// Bytes in base64, in lines of 76 characters, each ending with CR LF.
void append_base64_lines(std::string& out, std::string_view bytes);

// A header's unstructured value from UTF-8 text: as it is when it is printable ASCII, else as
// encoded words of whole characters, folded onto lines of their own.
std::string header_text(std::string_view utf8);

// A parameter value (filename) as RFC 2231 continuations "; name*0*=UTF-8''..." of whole
// percent-escapes, each on a folded line of its own.
std::string extended_parameter(std::string_view name, std::string_view utf8);

// The moment as a mail's Date: "Fri, 25 Dec 2026 09:14:00 +0100", in local time.
std::string mail_date(std::time_t moment);

}  // namespace amw
