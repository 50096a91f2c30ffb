// form_fields.h: a query string or a posted form body, parsed once into its ordered pairs.
//
// The pairs are split at '&' and each at its first '='; names and values are kept both as
// sent (percent-encoded) and fully decoded. The raw bytes stay whole for the log lines that
// quote a request as it came. A handler asks for the value of a name; the few forms the
// pages have always accepted that are not plain pairs have their own accessors below.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace amw {

// Decodes every %XX and '+' (a space); malformed sequences stay as they are.
std::string url_decode_fully(std::string_view text);

// True when a decoded value holds a byte that would break a line of a file: CR, LF, NUL or
// Ctrl-Z.
bool has_control_byte(std::string_view text);

// The name of the field a link's beginning ends with: "skipstatus=" without its '='.
constexpr std::string_view field_name(std::string_view link_key) {
  return link_key.ends_with('=') ? link_key.substr(0, link_key.size() - 1) : link_key;
}

struct form_pair {
  std::string encoded_name;
  std::string encoded_value;  // empty also for a pair without '='
  std::string name;           // decoded
  std::string value;          // decoded
  bool has_value = false;     // the field held '=': "page=" has a value (empty), "page" none
};

class form_fields {
 public:
  form_fields() = default;
  explicit form_fields(std::string raw);

  // The bytes as they came, for log lines and for the whole-query forms.
  const std::string& raw() const { return raw_; }
  bool empty() const { return raw_.empty(); }
  const std::vector<form_pair>& pairs() const { return pairs_; }

  // The first pair of the decoded name, or null.
  const form_pair* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // The first pair's value as sent, for decode_form_value; empty when the name is absent.
  std::string_view encoded(std::string_view name) const;
  // The first pair's value decoded; empty when the name is absent.
  std::string_view value(std::string_view name) const;

  // The raw bytes after the prefix, or nullopt when they do not begin with it: the forms
  // that put a key before their whole encoded value ("skipstatus=" + key).
  std::optional<std::string_view> after_prefix(std::string_view prefix) const;

  // True when the text stands anywhere in the raw bytes: the filter form's "display=voice",
  // "display=recvoice" and "display=data" have always been taken wherever they stand.
  bool mentions(std::string_view text) const;

  // The raw bytes (a view into this object) after the first "key" found anywhere, up to where
  // "end" begins after it (or to the end), and the fields from "end" on: the filter form's target,
  // whose value may hold a '&' typed in a target name, runs up to "&order=", and the list's choices
  // follow. The value is nullopt when the key is nowhere; the fields then begin at the first "end".
  struct running_value;
  running_value value_running_up_to(std::string_view key, std::string_view end) const;

  // The fields that keep() accepts, in their order, joined by '&' as they were sent: keep() gets
  // each field as sent ("name=value", or a name alone) and its pair.
  form_fields only(
      const std::function<bool(std::string_view sent, const form_pair& pair)>& keep) const;

  // A whole query that is one option line "name=value": the name is the raw bytes up to the
  // first '=', the line is the whole query. Nullopt when it holds no '='.
  std::optional<std::string_view> option_line_name() const;

 private:
  std::string raw_;
  std::vector<form_pair> pairs_;
};

struct form_fields::running_value {
  std::optional<std::string_view> value;
  form_fields rest;
};

}  // namespace amw
