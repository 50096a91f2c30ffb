// redirect.cpp: the 303 response of a change.
#include "common/redirect.h"

namespace amw {

namespace {

// The location as a header may carry it.
std::string header_safe(std::string_view location) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string safe;
  safe.reserve(location.size());
  for (char c : location) {
    auto byte = static_cast<unsigned char>(c);
    // Spaces, control bytes and bytes from 0x7F up are escaped, so a line break cannot end the
    // header early. A '%' passes unchanged, which keeps escapes already made.
    if (byte > ' ' && byte < 0x7F) {
      safe.push_back(c);
    } else {
      safe.push_back('%');
      safe.push_back(hex[byte >> 4]);
      safe.push_back(hex[byte & 0x0F]);
    }
  }
  return safe;
}

}  // namespace

std::string page_location(std::string_view program_address, const page_after_change& page) {
  std::string location(program_address);
  // The query must precede the fragment, as anything after '#' belongs to the fragment.
  if (!page.query.empty()) location.append("?").append(page.query);
  if (!page.fragment.empty()) location.append("#").append(page.fragment);
  return location;
}

void write_see_other(line_writer& out, std::string_view location) {
  // The empty line ends the head; no body follows.
  out.raw("Status: 303 See Other\r\nLocation: " + header_safe(location) + "\r\n\r\n");
}

}  // namespace amw
