// log_lines.h: the calls log's lines as its pages take them, read in blocks.
//
// The lines are those of line_reader::next_line: a line ends at CR LF, a lone CR or a lone LF,
// a Ctrl-Z ends the log, a last line without an end is a line when it holds text, and each is
// cut to 255 characters, a filter text standing in that cut. The log is read as it was at the
// open: what the machine appends meanwhile is left for the next page.
//
// A page of a million-line log wants few of its lines, so none is split unless it is wanted:
// without a filter the lines are counted by their line ends, sixty-four bytes at a time, and
// with one each block is searched for the text and only a line that holds it is looked for
// around the place; the newest lines are read from the end of the file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calllist/folded_search.h"
#include "platform/unique_fd.h"

namespace amw {

// Given each line taken, cut to 255 characters and living for the call only; false stops.
using log_line_taker = std::function<bool(std::string_view)>;
// Writes the text of the line that begins at line, among the bytes to end, up to its first CR
// or LF and at most 255 characters, and returns where it stopped (at the CR or LF, at end, or
// in the line's text): for a page of every line, which finds a line's end as it writes it.
using log_line_writer = std::function<const char*(const char* line, const char* end)>;

class log_lines {
 public:
  static constexpr size_t default_read_size = 64 * 1024;

  // Reads from a file the caller opened (a regular file), and closes it. A read error throws
  // io_error. read_size is the bytes one read asks for (tests make it small, to put lines
  // across the blocks' edges).
  log_lines(unique_fd file, std::string name, size_t read_size = default_read_size);
  log_lines(const log_lines&) = delete;
  log_lines& operator=(const log_lines&) = delete;

  // The lines that hold the search's text (every line for an empty search).
  size_t count(const folded_search& search);
  // Hands the lines that hold the text to take from the first on, in the file's order.
  void take_forward(const folded_search& search, const log_line_taker& take);
  // The same from the last line back.
  void take_backward(const folded_search& search, const log_line_taker& take);
  // Every line, in the file's order, to write.
  void write_forward(const log_line_writer& write);

 private:
  // Runs from the start of the file: one read of read_size after what is carried; false at
  // the end of the log.
  bool read_more(size_t& length, bool& final);
  void rewind();
  // take_forward, with the lines split by write when there is no text to search for.
  void forward(const folded_search& search, const log_line_taker& take,
               const log_line_writer& write);
  // Where the log ends: the size at the open, or its first Ctrl-Z, found by a read through.
  off_t log_end();
  // The start of the line that holds the byte before offset, read backwards.
  off_t line_start_before(off_t offset);

  unique_fd file_;
  std::string name_;
  size_t read_size_;
  std::unique_ptr<char[]> buffer_;  // read_size_ and room for the start of a line carried
  size_t capacity_;
  off_t size_ = 0;                             // the file's size at the open
  off_t end_ = -1;                             // where the log ends, once a read through learnt it
  off_t position_ = 0;                         // of the next read from the start
  size_t carried_ = 0;                         // bytes at the buffer's start that a read appends to
  std::vector<std::string_view> block_lines_;  // the lines taken of one block read from the end
};

}  // namespace amw
