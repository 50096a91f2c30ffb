// byte_range.cpp: reading one range of bytes from a Range header.
#include "calllist/byte_range.h"

#include <charconv>
#include <optional>

namespace amw {

namespace {

// A whole decimal number; nothing for an empty text, any other character, or an overflow.
[[nodiscard]] std::optional<uint64_t> number_in(std::string_view text) {
  uint64_t number = 0;
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

constexpr byte_range whole_file{};
constexpr byte_range unsatisfiable{byte_range::answer::unsatisfiable, 0, 0};

byte_range part(uint64_t first, uint64_t last) {
  return {byte_range::answer::part, first, last - first + 1};
}

// The last bytes of the file: "-n".
byte_range suffix_range(std::optional<uint64_t> count, uint64_t size) {
  if (!count) return whole_file;
  if (*count == 0) return unsatisfiable;
  if (size == 0) return whole_file;  // nothing to cut: the empty file is all there is
  return part(*count >= size ? 0 : size - *count, size - 1);
}

}  // namespace

byte_range requested_range(std::string_view range_header, uint64_t size) {
  constexpr std::string_view unit = "bytes=";
  if (!range_header.starts_with(unit)) return whole_file;
  std::string_view range_text = range_header.substr(unit.size());
  size_t dash = range_text.find('-');
  if (dash == std::string_view::npos) return whole_file;  // a list of ranges has a ',' too
  std::string_view first_text = range_text.substr(0, dash);
  std::string_view last_text = range_text.substr(dash + 1);
  if (first_text.empty()) return suffix_range(number_in(last_text), size);
  std::optional<uint64_t> first = number_in(first_text);
  std::optional<uint64_t> last =
      last_text.empty() ? std::optional<uint64_t>(UINT64_MAX) : number_in(last_text);
  if (!first || !last || *last < *first) return whole_file;
  if (*first >= size) return unsatisfiable;
  return part(*first, std::min(*last, size - 1));
}

}  // namespace amw
