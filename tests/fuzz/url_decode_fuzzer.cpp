// url_decode_fuzzer.cpp: the decoding of query values, and the encoding of links.
//
// The decoding never grows a text and undoes the encoding that links use (which encodes a
// value's first 255 characters, as every escaping does); a decoded value with a line break is
// caught.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "text/html.h"
#include "text/text.h"
#include "web/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using amw::fuzz::require;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string full = amw::url_decode_fully(text);
  require(full.size() <= text.size(), "decoding never grows a text");
  require(amw::url_decode_fully(amw::url_arg(text)) == amw::cut_text(text),
          "decoding undoes the link encoding");
  bool breaks_line = full.find_first_of(std::string("\r\n\0\x1a", 4)) != std::string::npos;
  require(amw::has_control_byte(full) == breaks_line, "a line break in a value is caught");
  return 0;
}
