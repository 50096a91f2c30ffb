// byte_range.h: the part of a recording that a Range header asks for.
//
// A browser seeks in a recording by asking for the bytes from a place on ("bytes=1000-"), and
// for the end of a file to find its length ("bytes=-128"). One range of bytes is answered with
// that part; a range past the end is unsatisfiable; anything else (several ranges, other
// units, a malformed header) is answered with the whole file, as if no range had been asked.
#pragma once

#include <cstdint>
#include <string_view>

namespace amw {

struct byte_range {
  enum class answer { whole_file, part, unsatisfiable };
  answer kind = answer::whole_file;
  uint64_t first = 0;   // the first byte sent
  uint64_t length = 0;  // how many bytes are sent
};

// The answer to the Range header (empty: none) for a file of the size. "bytes=a-b" (b cut to
// the file's last byte), "bytes=a-" and "bytes=-n" (the last n bytes, the whole file when it
// is shorter) are parts; a first byte at or past the end, or "bytes=-0", is unsatisfiable.
[[nodiscard]] byte_range requested_range(std::string_view range_header, uint64_t size);

}  // namespace amw
