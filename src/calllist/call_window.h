// call_window.h: which calls the list shows, in which order, and how many there are.
//
// A page of rows is found in two passes over the index files, so that memory stays flat and
// only the rows shown are formatted: the first pass reads every record to count the calls
// the filter lets through (and the new messages) and notes where in the name list the
// page begins; the second reads from there until the page is full. Newest first walks the
// name list backwards. With all rows on one page there is one pass, which hands out the rows
// while it counts, so the default list costs what it always did.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calllist/call_search.h"
#include "calllist/sort_rules.h"
#include "calllist/transcript_search.h"
#include "machine/call_index.h"
#include "machine/judged_calls.h"
#include "machine/transcribed_calls.h"
#include "platform/directory.h"
#include "web/request_context.h"

namespace amw {

class call_window {
 public:
  // The record, its kind, whether its recording was judged to hold no message, and the text
  // of its made transcript (empty for none), valid for the call only.
  using row_visitor = std::function<void(const call_record&, call_kind, bool no_message,
                                         std::string_view transcript)>;

  // The calls of the directory that the rules' kinds and search let through, of the target
  // (all for "All"), without the recordings judged to hold no message where the rules hide
  // them. The search finds the caller (in the code page) or the words of a recording's
  // transcript. New messages (unheard recordings, those judged no message left out) are counted
  // over all calls of visible_target, whatever the filter: the summary tells what is new for the
  // client. The judgements and transcripts are those kept in data_directory. When the rules ask
  // for pages, this
  // makes the counting pass.
  call_window(const std::string& directory, const std::string& data_directory,
              const sort_rules& rules, std::string_view target, std::string_view visible_target,
              const code_page& page);

  bool paged() const { return page_rows_ != 0; }
  size_t page_rows() const { return page_rows_; }
  // With pages, known from the start; with all rows, once for_each_row has run.
  size_t matching() const { return matching_; }
  size_t new_messages() const { return new_messages_; }
  // The page shown (a page past the end is the last one) and the number of pages, from 1.
  size_t page() const { return page_; }
  size_t pages() const;
  // The positions among the matching calls of the first and last row shown, from 1; both
  // 0 when nothing matches.
  size_t first_row() const;
  size_t last_row() const;

  // Reads the rows of the window in order and hands each to visit.
  void for_each_row(const row_visitor& visit);

  // The position among the matching calls (from 1) of the first that has the call number;
  // nothing when the filter lets no call of that number through. A pass of its own.
  std::optional<size_t> row_of(std::string_view call_number);
  // The page (from 1) that shows the matching call at that position; 0 without pages.
  size_t page_of_row(size_t row) const { return paged() ? (row - 1) / page_rows_ + 1 : 0; }

 private:
  std::string_view name_at(size_t position) const;
  bool passes(const call_record& record, call_kind kind, bool no_message);
  bool searched(const call_record& record, call_kind kind);
  void count_new_message(const call_record& record, call_kind kind, bool no_message);
  void count_pass();

  const std::string& directory_;
  judged_calls judged_;
  const sort_rules& rules_;
  std::string_view target_;
  std::string_view visible_target_;
  transcribed_calls transcripts_;
  // The search in the code page, for the callers; nothing for a search that holds a character
  // the code page lacks, which no caller can hold.
  std::optional<call_search> caller_search_;
  transcript_search transcript_search_;
  name_list names_;
  call_record_reader reader_;
  call_record record_;  // each call read into the same record: no allocation per call
  size_t page_rows_;
  size_t page_ = 1;
  size_t window_start_ = 0;  // position in scan order where the page's first call is
  size_t matching_ = 0;
  size_t new_messages_ = 0;
};

// The window of the client's list under the rules: a client with limited access sees its
// allowed target only, whatever its rules name.
call_window client_call_window(const request_context& context, const sort_rules& rules);

}  // namespace amw
