// caller_pages.h: the pages of amw_caller, the editor of the caller rules.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

struct caller_form_fields;
struct field_refusal;

// The keys of amw_caller's queries and posted forms: defined once for the dispatch rows and
// for every link and form that leads to them.
namespace caller_keys {
inline constexpr std::string_view new_rule = "editcaller";  // the list's "New Caller" link
inline constexpr std::string_view edit_rule = "changecaller";
inline constexpr std::string_view ask_delete = "deletecaller";
inline constexpr std::string_view save_rule = "savecaller";      // posted: the form's mode
inline constexpr std::string_view delete_rule = "removecaller";  // posted: the key
}  // namespace caller_keys

// The caller rules as a table, each with its switch link and its edit and delete links,
// after a "New Caller" link.
void show_caller_list(request_context& context);

// The form of a caller rule, filled with the fields given; each refused field marked, its
// message beside it, the first one focused.
void write_caller_form(request_context& context, const caller_form_fields& form,
                       std::span<const field_refusal> refusals);

// The empty form for a new caller rule, with the sound files the machine offers.
void show_caller_form(request_context& context);

// For the key of "changecaller=" + key: the form filled with the first rule of the
// percent-decoded key; the empty form with the number when the table holds none.
outcome show_caller_rule_form(request_context& context, const form_fields& input);

// For the key of "deletecaller=" + key: the question whether to delete the rule, whose "Yes"
// posts "removecaller=" + key; the list when the table holds no rule of the key.
outcome show_delete_question(request_context& context, const form_fields& input);

// For the form posted as "savecaller=" + mode, then its fields: the rule saved (added, or its line
// replaced where it stands) and the change reported; a refused form is shown again with its
// reasons and the table left as it was. A request that is not the
// owner's posted form reports nothing and changes nothing.
outcome save_caller_rule(request_context& context, const form_fields& form);

// For the posted "removecaller=" + key: every rule line of the key removed and the change
// reported.
outcome delete_caller_rule(request_context& context, const form_fields& form);

}  // namespace amw
