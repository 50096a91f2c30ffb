// text.h: the text rules every file and response of the system follows.
//
// A text value holds at most 255 characters; longer values are cut. Text files are read line
// by line: a line ends at CR LF, a lone CR or a lone LF, and a Ctrl-Z ends the file. Every
// line the system writes ends with CR LF. Text is bytes, in the machine's code page: only
// what a form sends is transcoded (form_value.h), and pages write the upper bytes as
// references (html.h).
//
// Failures in text: a file that cannot be opened reads as no lines (is_open() says so); a
// read or write that fails on an open file is an io_error; write_all, read_some and read_all
// report a failure in their result with errno set; a conversion that cannot be made returns
// an empty std::optional.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"
#include "text/line_marks.h"
#include "text/plain_lines.h"

namespace amw {

inline constexpr size_t max_text_length = 255;
inline constexpr std::string_view line_end = "\r\n";

// The text cut to its first 255 characters.
std::string_view cut_text(std::string_view text);
void cut_text_in_place(std::string& text);

// Appends the text with each byte below 0x20 and 0x7F as '?', so that what it comes from adds
// no line of its own (CR LF, a lone LF) and hides none (ESC sequences).
void append_printable(std::string& line, std::string_view text);

// The items of a comma-separated list, each without the spaces and tabs at its ends; an empty
// item stays in its place ("a, ,b" gives "a", "", "b"), and an empty text is one empty item.
std::vector<std::string_view> comma_separated(std::string_view list);

// Reads a text file (or any descriptor) line by line through one buffer.
class line_writer;

class line_reader {
 public:
  // Opens a file for reading; the name is looked up without regard to case when it does not
  // exist as given. is_open() tells whether that worked: a directory, a FIFO or any other
  // entry but a regular file is not opened.
  // With links::refuse a symbolic link is not followed: the file is then not open.
  enum class links { follow, refuse };
  explicit line_reader(const std::string& file_name, links rule = links::follow);
  // Opens the file name of an open directory (path names the same file from here) and reads
  // it through the caller's buffer: for many small files of one directory, where a path walk
  // from the root and a block of the reader's own for each file cost more than the reading.
  // A name that does not exist as given is looked up as above. The directory (or AT_FDCWD)
  // is only borrowed for the open. The names must come from a listing of ordinary files: the
  // kind is not checked again, and an entry that became a directory meanwhile reads as empty.
  line_reader(int directory, const char* name, const std::string& path, std::span<char> buffer,
              links rule = links::follow);
  // Reads from a file the caller opened, and closes it; is_open() tells whether it was open.
  line_reader(unique_fd file, std::string name);
  // The same for a file whose open learnt its size and mode, as the open by name does.
  line_reader(unique_fd file, std::string name, const struct stat& info);
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  bool is_open() const { return static_cast<bool>(descriptor_); }
  // The name the file was opened under (as it is on disk).
  const std::string& name() const { return name_; }
  // The file's permission bits, as they were at the open by name; none for a file opened
  // through a directory or by the caller.
  std::optional<mode_t> mode() const { return mode_; }
  // The file's size at the open by name, as mode().
  std::optional<off_t> size_at_open() const { return size_at_open_; }

  // The next line cut to 255 characters; false at the end of the file. A read error throws
  // io_error.
  bool next_line(std::string& line);
  // The next line whole, however long: for rewriting a file without shortening its lines.
  bool next_whole_line(std::string& line);

  // The next line whole, as next_whole_line reads it, as a view that lives until the next
  // read: into the read block when the line ends within it, else into room, where it is put
  // together. For a reader of many lines that keeps little of each.
  bool next_whole_view(std::string_view& line, std::string& room);

  // Reads the rest of the file as next_whole_line would, and hands it on in two ways: each
  // stretch of lines that end with CR LF and do not begin with prefix as its bytes to plain
  // (CR LF included), every other line whole, without its end, to line, which returns false to
  // stop after it. A line that begins with prefix, one whose end is not CR LF and one across
  // the read block's edge are other lines; with an empty prefix every line is. The views live
  // for the call only.
  // With a tally that is counting, the lines of the stretches are counted into it as they are
  // passed.
  void read_stretches(std::string_view prefix, const std::function<void(std::string_view)>& plain,
                      const std::function<bool(std::string_view)>& line,
                      marked_lines* tally = nullptr);

  // Copies the rest of the file to out as next_whole_line and whole_line would, each line
  // ended with CR LF, but hands each line (whole) for which picks is true to change instead,
  // which writes what stands in its place. Every line picks can be true for begins with
  // prefix: the lines that do not, and end with CR LF, go out as runs of the read block's
  // bytes without a look at each, so that a table of ten thousand lines with one of them
  // changed costs little more than its copy. The views live for the call only.
  void copy_lines(line_writer& out, std::string_view prefix,
                  const std::function<bool(std::string_view)>& picks,
                  const std::function<void(std::string_view)>& change);

 private:
  bool next(std::string& line, size_t limit);
  bool fill();

  unique_fd descriptor_;
  std::string name_;
  // The caller's buffer, or one of 64 KiB (no larger than a file opened by name) allocated on
  // the first read and never zero-filled: most files read are a few hundred bytes, and
  // clearing 64 KiB for each of them costs more than reading them.
  char* buffer_ = nullptr;
  size_t capacity_;
  std::unique_ptr<char[]> own_buffer_;
  size_t position_ = 0;
  size_t length_ = 0;
  bool at_end_ = false;
  // What a file opened by name held at the open and is not read yet; -1: not known.
  off_t unread_ = -1;
  std::optional<mode_t> mode_;
  std::optional<off_t> size_at_open_;
};

// A reader of a file the front end names exactly, such as its own state files: opened as
// line_reader does with links::refuse, but a missing one is not looked for in another case,
// which would list its whole directory (a data directory of a hundred thousand calls) on
// every request that finds no such file.
line_reader exact_name_reader(const std::string& path);

// Writes lines through one buffer to a descriptor: standard output or a file. The descriptor
// is borrowed: its owner keeps it open while the writer lives, and closes it.
class line_writer {
 public:
  // With grow_pipe, a descriptor that is a pipe is made larger once the output outgrows the
  // buffer (see make_room).
  line_writer(int descriptor, std::string name, bool grow_pipe = false);
  ~line_writer();
  line_writer(const line_writer&) = delete;
  line_writer& operator=(const line_writer&) = delete;

  // One line: the text cut to 255 characters, then CR LF.
  void line(std::string_view text);
  // One line written whole, however long, then CR LF.
  void whole_line(std::string_view text);
  // Bytes as they are.
  void raw(std::string_view bytes) {
    // Most pieces are short and fit: a copy, without a call (a page row is a dozen pieces).
    if (used_ + bytes.size() <= capacity_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    raw_beyond_room(bytes);
  }
  // Bytes as they are, like raw; a run larger than the room left goes out in a write of its
  // own after what is buffered, not copied into the buffer first.
  void raw_run(std::string_view bytes);
  // Room for size bytes (at most the full buffer's 64 KiB) after what is buffered, for a
  // writer that makes its bytes in place rather than in a piece of its own; made() says how
  // many it made. What is buffered may be sent first to make the room.
  char* room(size_t size) {
    if (used_ + size > capacity_) make_room_for(size);
    return buffer_.get() + used_;
  }
  void made(size_t size) { used_ += size; }
  // Hands everything buffered to the descriptor; a failure throws io_error.
  void flush();
  // Forgets what is buffered (a run that ends with an error keeps what was sent only).
  void discard() { used_ = 0; }

  int descriptor() const { return descriptor_; }
  const std::string& name() const { return name_; }

 private:
  void make_room();
  void append(std::string_view bytes);
  void raw_beyond_room(std::string_view bytes);
  void make_room_for(size_t size);

  int descriptor_;
  std::string name_;
  bool grow_pipe_;
  // A plain block filled up to used_: a page writes a dozen short lines per entry, and each
  // costs little more than its copy. It begins at a page (the status line, a redirect and
  // most refusals fit there) and is raised once to its full size by the first answer that
  // outgrows it, before anything is sent.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
};

// Appends every piece to the text.
void append_pieces(std::string& text, std::initializer_list<std::string_view> pieces);

// Bytes as two lower-case hexadecimal digits each.
std::string lower_hex(std::span<const uint8_t> bytes);

// The value of a hex digit of either case; -1 for any other byte. Inline: the escapes of a
// state file's ten thousand identities each call it twice.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Puts the lines of one page together in one reused string, so that pages of many entries
// allocate nothing per line. One line is formed at a time: start() begins it, write() or
// write_whole() sends it.
class line_builder {
 public:
  explicit line_builder(line_writer& out) : out_(out) {}

  std::string& start() {
    text_.clear();
    return text_;
  }
  // The line formed, cut to 255 characters.
  void write() { out_.line(text_); }
  // The line formed, however long: for lines with escaped values, which a cut would break.
  void write_whole() { out_.whole_line(text_); }
  // A line of pieces, cut to 255 characters.
  void write(std::initializer_list<std::string_view> pieces) {
    append_pieces(start(), pieces);
    write();
  }
  line_writer& out() { return out_; }

 private:
  line_writer& out_;
  std::string text_;
};

// Writes all bytes to a descriptor, retrying short writes; false (errno set) on failure.
[[nodiscard]] bool write_all(int descriptor, std::string_view bytes);

// One read of at most size bytes: the count, 0 at the end of the input, -1 (errno set) on
// failure. An interrupted read is retried.
[[nodiscard]] ssize_t read_some(int descriptor, char* buffer, size_t size);

// Reads until size bytes are in, the input ends or a read fails, and returns the count: fewer
// than size for an end or a failure alike.
[[nodiscard]] size_t read_all(int descriptor, char* buffer, size_t size);

}  // namespace amw
