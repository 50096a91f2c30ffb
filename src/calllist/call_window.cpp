// call_window.cpp: counting the calls of the list and reading those of one page.
#include "calllist/call_window.h"

#include "text/utf8.h"

namespace amw {

namespace {

bool kind_listed(call_kind kind, const sort_rules& rules) {
  // Without a default, a compiler can warn when a new kind has no case here. A call of kind none
  // is not listed under any rules, which is why show_linked_call can miss a call even with the
  // filter cleared.
  switch (kind) {
    case call_kind::voice_call:
      return rules.list_voice_call;
    case call_kind::voice_record:
      return rules.list_voice_record;
    case call_kind::data_call:
      return rules.list_data_call;
    case call_kind::none:
      return false;
  }
  return false;
}

// "All" stands for every target; any other text must equal the record's target exactly, including
// case.
bool of_target(const call_record& record, std::string_view target) {
  return target == "All" || record.target == target;
}

// The search arrives as UTF-8 but callers are in the machine's code page. Nothing is returned when
// the text cannot be decoded or converted; no caller can match then, and searched goes on to the
// transcripts.
std::optional<call_search> caller_search_of(std::string_view text, const code_page& page) {
  std::optional<std::u32string> characters = decode_utf8(text);
  if (!characters) return std::nullopt;
  std::optional<std::string> bytes = to_code_page(page, *characters);
  if (!bytes) return std::nullopt;
  return call_search(*bytes);
}

}  // namespace

// transcript_search_ is built from transcripts_, and members are initialised in the order the
// class declares them, not the order of this list, so transcripts_ must be declared first.
call_window::call_window(const std::string& directory, const std::string& data_directory,
                         const sort_rules& rules, std::string_view target,
                         std::string_view visible_target, const code_page& page)
    : directory_(directory),
      judged_(data_directory),
      rules_(rules),
      target_(target),
      visible_target_(visible_target),
      transcripts_(data_directory),
      caller_search_(caller_search_of(rules.list_search, page)),
      transcript_search_(rules.list_search, transcripts_),
      names_(scan_call_index(directory)),
      reader_(directory),
      page_rows_(rules.list_rows) {
  // A paged list is counted before any row is written. Without pages the counts are complete only
  // after for_each_row has run.
  if (paged()) count_pass();
}

// Rounds up, and is never less than 1: with 20 rows a page, 40 calls give 59 / 20 = 2 pages and 41
// give 60 / 20 = 3.
size_t call_window::pages() const {
  if (!paged() || matching_ == 0) return 1;
  return (matching_ + page_rows_ - 1) / page_rows_;
}

// Rows count from 1, and 0 means an empty list. Page 3 of 20 rows begins at 2 * 20 + 1 = 41.
size_t call_window::first_row() const {
  if (matching_ == 0) return 0;
  return paged() ? (page_ - 1) * page_rows_ + 1 : 1;
}

// The last page may be short: page 3 with 41 calls ends at min(41, 60) = 41.
size_t call_window::last_row() const {
  if (!paged()) return matching_;
  return std::min(matching_, page_ * page_rows_);
}

// The position must be below names_.size(), or the unsigned subtraction wraps. Of five names,
// position 1 is names_[3] with the newest first.
std::string_view call_window::name_at(size_t position) const {
  return names_[rules_.list_newest_first ? names_.size() - 1 - position : position];
}

// The search stands last, so transcripts are consulted only for calls that pass the other filters.
bool call_window::passes(const call_record& record, call_kind kind, bool no_message) {
  return of_target(record, target_) && kind_listed(kind, rules_) &&
         !(no_message && rules_.list_hide_no_message) && searched(record, kind);
}

// The caller is compared first; a transcript's identity is worked out only if that fails and the
// transcript search found something at all.
bool call_window::searched(const call_record& record, call_kind kind) {
  if (rules_.list_search.empty()) return true;
  if (caller_search_ && caller_search_->matches(record.caller)) return true;
  if (!transcript_search_.found_any()) return false;
  const std::string* identity = transcripts_.identity_of(directory_, record, kind);
  return identity && transcript_search_.holds(*identity);
}

// Judged by visible_target_, not by the chosen filter or search, so new messages the list hides
// still count. It must run once for each call, before passes can skip it.
void call_window::count_new_message(const call_record& record, call_kind kind, bool no_message) {
  if (kind == call_kind::voice_record && !record.heard && !no_message &&
      of_target(record, visible_target_))
    ++new_messages_;
}

// Counts, and notes where the asked page begins and where the last page seen so far began:
// the latter is where a page past the end starts once the count is known.
void call_window::count_pass() {
  // Number of matches before the asked page: for page 3 of 20 rows it is 40, so the 41st match
  // starts it.
  const size_t wanted_first = (rules_.list_page - 1) * page_rows_;
  std::optional<size_t> wanted_start;
  size_t last_page_start = names_.size();
  for (size_t position = 0; position < names_.size(); ++position) {
    if (!reader_.read(name_at(position), record_)) continue;
    call_kind kind = kind_of(record_);
    const bool no_message = judged_.holds_no_message(directory_, record_, kind);
    count_new_message(record_, kind, no_message);
    if (!passes(record_, kind, no_message)) continue;
    if (matching_ % page_rows_ == 0) last_page_start = position;
    if (matching_ == wanted_first) wanted_start = position;
    ++matching_;
  }
  // A page past the end becomes the last one: page 9 of 41 calls turns into page 3, starting at
  // the 41st match. Without a match the start stays at names_.size(), and no row is shown.
  page_ = wanted_start ? rules_.list_page : pages();
  window_start_ = wanted_start.value_or(last_page_start);
}

void call_window::for_each_row(const row_visitor& visit) {
  size_t shown = 0;
  for (size_t position = window_start_; position < names_.size(); ++position) {
    if (paged() && shown == page_rows_) break;
    if (!reader_.read(name_at(position), record_)) continue;
    call_kind kind = kind_of(record_);
    const bool no_message = judged_.holds_no_message(directory_, record_, kind);
    // count_pass did not run for an unpaged list, so this walk does the counting; a second walk
    // would count everything twice.
    if (!paged()) count_new_message(record_, kind, no_message);
    if (!passes(record_, kind, no_message)) continue;
    if (!paged()) ++matching_;
    ++shown;
    // record_ is overwritten by the next read, so a visitor must not keep a reference to it.
    visit(record_, kind, no_message, transcripts_.text_of(directory_, record_, kind));
  }
}

// Walks the whole list, not just the current page, with the filters and order of count_pass, so
// the row, counted from 1, fits the page division. It leaves the counts alone but overwrites
// record_.
std::optional<size_t> call_window::row_of(std::string_view call_number) {
  size_t row = 0;
  for (size_t position = 0; position < names_.size(); ++position) {
    if (!reader_.read(name_at(position), record_)) continue;
    call_kind kind = kind_of(record_);
    if (!passes(record_, kind, judged_.holds_no_message(directory_, record_, kind))) continue;
    ++row;
    if (record_.call_number == call_number) return row;
  }
  return std::nullopt;
}

// For a client with limited access the allowed target replaces the chosen one in both places, so
// its sort rules cannot widen the list or the count of new messages.
call_window client_call_window(const request_context& context, const sort_rules& rules) {
  const client_access& access = context.access;
  const std::string_view visible_target =
      access.limited_access ? std::string_view(access.allowed_target_text) : "All";
  return call_window(context.calls.directory, context.config.ansamat_path, rules,
                     access.limited_access ? visible_target : rules.list_target, visible_target,
                     *context.config.machine_code_page);
}

}  // namespace amw
