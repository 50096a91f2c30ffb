// options_page.h: the page that lists the options of ansamat.cfg, one form per option.
#pragma once

#include <optional>
#include <string_view>

#include "web/dispatch.h"
#include "web/form_value.h"
#include "web/request_context.h"

namespace amw {

// The query of the page after an accepted option, "saved=" and the option's row number, and
// the name of its field.
inline constexpr std::string_view saved_key = "saved=";
inline constexpr std::string_view saved_field = field_name(saved_key);

// What the page tells at one option's row (counted from 1 as the page counts them): that it
// was saved, with the line as the file now holds it, or, with a refusal, why its value was
// refused, the field holding what was typed.
struct option_notice {
  int row = 0;
  std::optional<refused_field> refusal;
};

// Writes the option list page: the frame, then one table row per option line of
// ansamat.cfg with a text field holding its value and a "Set" button that sends the option
// back as "name=value". A file that cannot be opened (missing, a directory in its place) gets
// the warning line of the option update instead, and its log line.
void show_options(request_context& context);
// The same with the notice at its row.
void show_options_with(request_context& context, const option_notice& notice);
// The handler of "saved=N": the page with "Saved" at row N; a row that is not a number, or
// no row of the page, gets the plain page.
outcome show_saved_option(request_context& context, const form_fields& input);

// The row of the first option line of the name in ansamat.cfg, as the page counts them; 0
// when there is none or the file cannot be read.
int option_row_of(const web_config& settings, std::string_view name);
// Whether ansamat.cfg holds an option line of the name: the same search without the count,
// which is most of its work.
bool holds_option(const web_config& settings, std::string_view name);

}  // namespace amw
