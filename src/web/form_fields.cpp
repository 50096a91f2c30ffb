// form_fields.cpp: splitting and decoding a query or form body.
#include "web/form_fields.h"

#include <algorithm>

#include "text/text.h"

namespace amw {

namespace {

form_pair pair_of(std::string_view text) {
  size_t equals = text.find('=');
  std::string_view name = text.substr(0, equals);
  std::string_view value =
      equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
  return {std::string(name), std::string(value), url_decode_fully(name), url_decode_fully(value),
          equals != std::string_view::npos};
}

// Calls each(field) for every field of the raw bytes, split at '&', in their order.
template <class each_field>
void for_each_field(std::string_view rest, each_field each) {
  while (!rest.empty()) {
    size_t end = rest.find('&');
    each(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

std::string url_decode_fully(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
               hex_digit(text[i + 2]) >= 0) {
      // For %41 this is 4 * 16 + 1 = 65, an 'A'. The decoded byte is not looked at again, so %2541
      // ends as the text %41.
      decoded.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

bool has_control_byte(std::string_view text) {
  // The length 4 is given because the set holds a NUL, at which a plain string literal would end.
  return text.find_first_of(std::string_view("\r\n\0\x1a", 4)) != std::string_view::npos;
}

form_fields::form_fields(std::string raw) : raw_(std::move(raw)) {
  for_each_field(raw_, [this](std::string_view field) { pairs_.push_back(pair_of(field)); });
}

form_fields form_fields::only(
    const std::function<bool(std::string_view sent, const form_pair& pair)>& keep) const {
  std::string kept;
  size_t index = 0, taken = 0;
  for_each_field(raw_, [&](std::string_view field) {
    if (!keep(field, pairs_[index++])) return;
    if (taken++ > 0) kept.push_back('&');
    kept.append(field);
  });
  return form_fields(std::move(kept));
}

// The pointer leads into pairs_, so it must not outlive this object; of repeated names the first
// wins.
const form_pair* form_fields::find(std::string_view name) const {
  for (const form_pair& pair : pairs_)
    if (pair.name == name) return &pair;
  return nullptr;
}

std::string_view form_fields::encoded(std::string_view name) const {
  const form_pair* pair = find(name);
  return pair ? std::string_view(pair->encoded_value) : std::string_view();
}

std::string_view form_fields::value(std::string_view name) const {
  const form_pair* pair = find(name);
  return pair ? std::string_view(pair->value) : std::string_view();
}

std::optional<std::string_view> form_fields::after_prefix(std::string_view prefix) const {
  std::string_view text = raw_;
  if (!text.starts_with(prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

bool form_fields::mentions(std::string_view text) const {
  return raw_.find(text) != std::string::npos;
}

form_fields::running_value form_fields::value_running_up_to(std::string_view key,
                                                            std::string_view end) const {
  std::string_view text = raw_;
  size_t at = text.find(key);
  size_t start = at == std::string_view::npos ? 0 : at + key.size();
  size_t stop = std::min(text.find(end, start), text.size());
  // With key "t=" and end "&order=", the raw text "t=A&B&order=1" gives start 2 and stop 5: the
  // value is "A&B" and the rest is parsed anew from "&order=1". The rest owns its copy, while the
  // value is a view into raw_.
  running_value found{std::nullopt, form_fields(std::string(text.substr(stop)))};
  if (at != std::string_view::npos) found.value = text.substr(start, stop - start);
  return found;
}

std::optional<std::string_view> form_fields::option_line_name() const {
  size_t equals = raw_.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return std::string_view(raw_).substr(0, equals);
}

}  // namespace amw
