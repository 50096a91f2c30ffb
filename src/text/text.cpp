// text.cpp: the one line reader and the one line writer.
#include "text/text.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ascii.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/retry.h"
#include "platform/safe_open.h"
#include "text/byte_blocks.h"

namespace amw {

namespace {
constexpr size_t buffer_size = 64 * 1024;
constexpr size_t first_answer_size = 4 * 1024;  // a response's buffer before it outgrows it
constexpr int large_pipe_size = 1024 * 1024;    // the most an unprivileged process may ask for

// The first LF, CR or Ctrl-Z in [begin, end), or end: a block of sixteen bytes at a time,
// which for a line of a hundred bytes costs less than one memchr call per mark.
const char* first_line_mark(const char* begin, const char* end) {
  const auto* from = reinterpret_cast<const unsigned char*>(begin);
  const unsigned char* found =
      find_marked(from, from, reinterpret_cast<const unsigned char*>(end), [](byte_block block) {
        return (block == '\n') | (block == '\r') | (block == end_of_file_mark);
      });
  return reinterpret_cast<const char*>(found);
}
}  // namespace

std::string_view cut_text(std::string_view text) { return text.substr(0, max_text_length); }

void cut_text_in_place(std::string& text) {
  if (text.size() > max_text_length) text.resize(max_text_length);
}

std::vector<std::string_view> comma_separated(std::string_view list) {
  std::vector<std::string_view> items;
  while (true) {
    size_t comma = list.find(',');
    items.push_back(trimmed(list.substr(0, comma)));
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

void append_printable(std::string& line, std::string_view text) {
  size_t start = line.size();
  line.append(text);
  for (size_t i = start; i < line.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7f) line[i] = '?';
  }
}

line_reader::line_reader(const std::string& file_name, links rule)
    : name_(file_name), capacity_(buffer_size) {
  // A directory or FIFO in place of a file is a file that cannot be opened.
  int flags = O_RDONLY | (rule == links::refuse ? O_NOFOLLOW : 0);
  struct stat info;
  descriptor_ = open_regular_file(file_name, flags, info);
  if (!descriptor_ && errno == ENOENT) {
    name_ = name_on_disk(file_name);
    if (name_ != file_name) descriptor_ = open_regular_file(name_, flags, info);
  }
  if (descriptor_) {
    unread_ = info.st_size;
    size_at_open_ = info.st_size;
    mode_ = info.st_mode & 07777;
  }
}

// The names come from a listing of ordinary files, so their kind is not looked at again: one
// more system call for each of a hundred thousand records. O_NONBLOCK keeps a FIFO made since
// from holding the open, and fill() reads one that became a directory as empty.
line_reader::line_reader(int directory, const char* name, const std::string& path,
                         std::span<char> buffer, links rule)
    : name_(path), buffer_(buffer.data()), capacity_(buffer.empty() ? buffer_size : buffer.size()) {
  // Most names exist as given: the directory is searched only when they do not.
  int flags = O_RDONLY | O_NONBLOCK | (rule == links::refuse ? O_NOFOLLOW : 0);
  descriptor_ = open_file_at(directory, name, flags);
  if (!descriptor_ && errno == ENOENT) {
    name_ = name_on_disk(path);
    if (name_ != path) descriptor_ = open_file(name_, flags);
  }
}

line_reader::line_reader(unique_fd file, std::string name)
    : descriptor_(std::move(file)), name_(std::move(name)), capacity_(buffer_size) {}

line_reader::line_reader(unique_fd file, std::string name, const struct stat& info)
    : line_reader(std::move(file), std::move(name)) {
  if (!descriptor_) return;
  unread_ = info.st_size;
  size_at_open_ = info.st_size;
  mode_ = info.st_mode & 07777;
}

line_reader exact_name_reader(const std::string& path) {
  struct stat info;
  unique_fd file = open_regular_file(path, O_RDONLY | O_NOFOLLOW, info);
  return line_reader(std::move(file), path, info);
}

bool line_reader::fill() {
  if (at_end_ || !descriptor_) return false;
  if (buffer_ == nullptr) {
    // No larger than the file: most files read are a few hundred bytes.
    if (unread_ >= 0 && static_cast<size_t>(unread_) < capacity_)
      capacity_ = std::max<size_t>(static_cast<size_t>(unread_), 1);
    own_buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    buffer_ = own_buffer_.get();
  }
  ssize_t count = read_some(descriptor_.get(), buffer_, capacity_);
  if (count < 0 && errno != EISDIR) throw_io_error("read", name_);
  if (count < 0) count = 0;  // a directory where a listed file was: nothing to read
  position_ = 0;
  length_ = static_cast<size_t>(count);
  if (count == 0) at_end_ = true;
  // Once all the file held at the open is read, that is its end: no read to learn so. What
  // is appended meanwhile is left for the next reader, as it would be a moment later.
  if (unread_ >= 0) {
    unread_ -= count;
    if (unread_ <= 0) at_end_ = true;
  }
  return count > 0;
}

bool line_reader::next_line(std::string& line) { return next(line, max_text_length); }

bool line_reader::next_whole_line(std::string& line) { return next(line, std::string::npos); }

bool line_reader::next_whole_view(std::string_view& line, std::string& room) {
  const char* begin = buffer_ + position_;
  const char* end = buffer_ + length_;
  const char* stop = position_ < length_ ? first_line_mark(begin, end) : end;
  // A line whose end (both bytes of a CR LF) is within the block; any other the slow way.
  if (stop != end && (*stop == '\n' || (*stop == '\r' && stop + 1 != end))) {
    line = std::string_view(begin, static_cast<size_t>(stop - begin));
    position_ += static_cast<size_t>(stop - begin) + 1;
    if (*stop == '\r' && buffer_[position_] == '\n') ++position_;
    return true;
  }
  if (!next(room, std::string::npos)) return false;
  line = room;
  return true;
}

bool line_reader::next(std::string& line, size_t limit) {
  line.clear();
  bool have_text = false;
  for (;;) {
    if (position_ == length_ && !fill()) return have_text;
    const char* begin = buffer_ + position_;
    const char* end = buffer_ + length_;
    const char* stop = first_line_mark(begin, end);
    size_t room = limit == std::string::npos ? stop - begin : limit - std::min(limit, line.size());
    line.append(begin, std::min<size_t>(stop - begin, room));
    position_ += stop - begin;
    if (stop != begin) have_text = true;
    if (stop == end) continue;
    char mark = *stop;
    ++position_;
    if (mark == end_of_file_mark) {
      at_end_ = true;
      length_ = position_ = 0;
      return have_text;
    }
    if (mark == '\r') {
      // CR LF is one line end, even when the LF comes with the next block.
      if (position_ == length_) fill();
      if (position_ < length_ && buffer_[position_] == '\n') ++position_;
    }
    return true;
  }
}

// The lines that end with CR LF in the block and may not begin with the prefix are passed over
// by skip_plain_lines; every other line is cut from the block, or put together in carry when
// it goes on in the next block. A stretch and a line in the block are handed on before the
// block is read again.
void line_reader::read_stretches(std::string_view prefix,
                                 const std::function<void(std::string_view)>& plain,
                                 const std::function<bool(std::string_view)>& line,
                                 marked_lines* tally) {
  std::string carry;     // the start of a line that goes on in the next block
  bool carried = false;  // carry holds a line begun in an earlier block
  for (;;) {
    if (position_ == length_ && !fill()) break;
    const char* begin = buffer_ + position_;
    const char* end = buffer_ + length_;
    if (!carried) {
      const char* stop = skip_plain_lines(begin, end, prefix,
                                          tally != nullptr && tally->counting ? tally : nullptr);
      if (stop != begin) plain(std::string_view(begin, static_cast<size_t>(stop - begin)));
      position_ = static_cast<size_t>(stop - buffer_);
      if (stop == end) continue;
      begin = stop;
      carry.clear();
    }
    const char* stop = first_line_mark(begin, end);
    position_ = static_cast<size_t>(stop - buffer_);
    if (stop == end) {
      carry.append(begin, stop);
      carried = true;
      continue;
    }
    const char mark = *stop;
    ++position_;
    if (!carried && mark == '\r' && position_ < length_ && buffer_[position_] == '\n') {
      ++position_;
      if (!line(std::string_view(begin, static_cast<size_t>(stop - begin)))) return;
      continue;
    }
    carry.append(begin, stop);
    const bool have_text = carried || stop != begin;
    carried = false;
    if (mark == '\r') {
      // CR LF is one line end, even when the LF comes with the next block.
      if (position_ == length_) fill();
      if (position_ < length_ && buffer_[position_] == '\n') ++position_;
    }
    if (mark == end_of_file_mark) {
      at_end_ = true;
      length_ = position_ = 0;
      if (have_text) line(carry);
      return;
    }
    if (!line(carry)) return;
  }
  if (carried) line(carry);  // the last line, without a line end
}

void line_reader::copy_lines(line_writer& out, std::string_view prefix,
                             const std::function<bool(std::string_view)>& picks,
                             const std::function<void(std::string_view)>& change) {
  read_stretches(
      prefix, [&](std::string_view run) { out.raw_run(run); },
      [&](std::string_view line) {
        if (picks(line)) {
          change(line);
        } else {
          out.whole_line(line);
        }
        return true;
      });
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count =
        retry_interrupted([&] { return ::write(descriptor, bytes.data(), bytes.size()); });
    if (count < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(count));
  }
  return true;
}

ssize_t read_some(int descriptor, char* buffer, size_t size) {
  return retry_interrupted([&] { return ::read(descriptor, buffer, size); });
}

size_t read_all(int descriptor, char* buffer, size_t size) {
  size_t have = 0;
  while (have < size) {
    ssize_t count = read_some(descriptor, buffer + have, size - have);
    if (count <= 0) break;
    have += static_cast<size_t>(count);
  }
  return have;
}

line_writer::line_writer(int descriptor, std::string name, bool grow_pipe)
    : descriptor_(descriptor),
      name_(std::move(name)),
      grow_pipe_(grow_pipe),
      buffer_(std::make_unique_for_overwrite<char[]>(first_answer_size)),
      capacity_(first_answer_size) {}

line_writer::~line_writer() = default;

// The buffer is full, so more output follows: a first buffer is raised to its full size, and a
// full one is sent. A pipe holds 64 KiB by default: for a page of megabytes, the program and
// the web server that reads it would take turns at every 64 KiB, and the handovers cost more
// than writing the page. A larger pipe lets both run at once. Only long pages ask for it, so
// the many short answers leave the pipe as it is; where the system refuses (a limit on pipe
// memory, or no pipe at all), nothing changes.
void line_writer::make_room() {
  if (capacity_ < buffer_size) {
    auto larger = std::make_unique_for_overwrite<char[]>(buffer_size);
    std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = buffer_size;
    return;
  }
  if (grow_pipe_) {
    grow_pipe_ = false;
    ::fcntl(descriptor_, F_SETPIPE_SZ, large_pipe_size);
  }
  flush();
}

void line_writer::append(std::string_view bytes) {
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void line_writer::raw_beyond_room(std::string_view bytes) {
  make_room();
  if (used_ + bytes.size() <= capacity_) {
    append(bytes);
    return;
  }
  make_room();  // raised, and still too full
  if (bytes.size() >= capacity_) {
    if (!write_all(descriptor_, bytes)) throw_io_error("write", name_);
    return;
  }
  append(bytes);
}

void line_writer::make_room_for(size_t size) {
  make_room();
  if (used_ + size > capacity_) make_room();  // raised, and still too full
}

void line_writer::line(std::string_view text) {
  // At most 257 bytes, so one check of the room does for the text and its line end.
  text = cut_text(text);
  if (used_ + text.size() + line_end.size() > capacity_) make_room();
  append(text);
  append(line_end);
}

void line_writer::whole_line(std::string_view text) {
  raw(text);
  raw(line_end);
}

// What is buffered goes out in the same call as the run: one write per run, as a plain copy
// of the file makes one per block.
void line_writer::raw_run(std::string_view bytes) {
  if (used_ + bytes.size() <= capacity_) {
    append(bytes);
    return;
  }
  std::string_view pending(buffer_.get(), used_);
  used_ = 0;
  if (!pending.empty()) {
    iovec parts[2] = {{const_cast<char*>(pending.data()), pending.size()},
                      {const_cast<char*>(bytes.data()), bytes.size()}};
    ssize_t count = retry_interrupted([&] { return ::writev(descriptor_, parts, 2); });
    if (count < 0) throw_io_error("write", name_);
    size_t sent = static_cast<size_t>(count);
    if (sent < pending.size() && !write_all(descriptor_, pending.substr(sent)))
      throw_io_error("write", name_);
    bytes.remove_prefix(std::min(bytes.size(), sent - std::min(sent, pending.size())));
  }
  if (!write_all(descriptor_, bytes)) throw_io_error("write", name_);
}

void line_writer::flush() {
  if (used_ == 0) return;
  // Forgotten before the write, so that a failed write is not sent again on the way out.
  std::string_view pending(buffer_.get(), used_);
  used_ = 0;
  if (!write_all(descriptor_, pending)) throw_io_error("write", name_);
}

void append_pieces(std::string& text, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) text.append(piece);
}

std::string lower_hex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 0x0f]);
  }
  return hex;
}

}  // namespace amw
