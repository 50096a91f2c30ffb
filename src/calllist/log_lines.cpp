// log_lines.cpp: the calls log read in blocks, its lines split only where a page wants them.
#include "calllist/log_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/io_error.h"
#include "platform/retry.h"
#include "text/byte_blocks.h"
#include "text/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace amw {

namespace {

// The start of a line carried to the next read is at most this far back; a longer line is
// taken or left on its first 255 characters, and its rest is passed over.
constexpr size_t long_line = 2 * (max_text_length + 1);

const char* first_mark(const char* at, const char* end) {
  const auto* from = reinterpret_cast<const unsigned char*>(at);
  const unsigned char* found =
      find_marked(from, from, reinterpret_cast<const unsigned char*>(end),
                  [](byte_block block) { return (block == '\n') | (block == '\r'); });
  return reinterpret_cast<const char*>(found);
}

// The last CR or LF in [begin, end), or nullptr: the line around a match begins after it.
const char* last_mark(const char* begin, const char* end) {
  for (; static_cast<size_t>(end - begin) >= byte_block_size; end -= byte_block_size) {
    byte_block block;
    std::memcpy(&block, end - byte_block_size, sizeof block);
    const unsigned lanes = lane_bits((block == '\n') | (block == '\r'));
    if (lanes != 0) return end - byte_block_size + (31 - std::countl_zero(lanes));
  }
  while (end != begin)
    if (*--end == '\n' || *end == '\r') return end;
  return nullptr;
}

// The start of the line after the line end at mark (CR LF is one end), within bytes to end.
const char* after_end(const char* mark, const char* end) {
  return *mark == '\r' && mark + 1 < end && mark[1] == '\n' ? mark + 2 : mark + 1;
}

std::string_view cut_line(const char* begin, const char* end) {
  return {begin, std::min(static_cast<size_t>(end - begin), max_text_length)};
}

// Whether the line [begin, end) is taken: its first 255 characters hold the text.
bool holds(const folded_search& search, const char* begin, const char* end) {
  const char* cut_end = begin + cut_line(begin, end).size();
  return search.empty() || search.find(begin, cut_end) != cut_end;
}

struct scan_result {
  const char* rest;  // where the first line not whole in the bytes begins
  bool stopped;      // take said so
};

// Takes the lines of [begin, end) that hold the text, begin being a line's start. With final
// the log ends at end, and a last line without a line end is a line; else the bytes go on,
// and the first line that is not whole in them is left for the next read. Without a text
// every line is split; with one the bytes are searched for it, and only a line that holds it
// is looked for, back and on from the place. The text holds no CR or LF (a filter with one
// is refused), so a match never spans two lines.
scan_result scan_lines(const folded_search& search, const char* begin, const char* end, bool final,
                       const log_line_taker& take, const log_line_writer& write) {
  const char* at = begin;
  if (search.empty()) {
    // Every line: those that are whole in the bytes, each split where it is written.
    const char* whole = end;
    if (!final) {
      const char* mark = last_mark(at, end);
      if (mark == nullptr) return {at, false};
      whole = after_end(mark, end);
    }
    bool stopped = false;
    auto line_text = [&](const char* line, const char* stop) {
      if (write) return write(line, stop);
      const char* mark = first_mark(line, stop);
      stopped = !take(cut_line(line, mark));
      return mark;
    };
    while (at < whole) {
      const char* text_end = line_text(at, whole);
      if (stopped) return {end, true};
      const bool at_mark = text_end != whole && (*text_end == '\n' || *text_end == '\r');
      const char* mark = at_mark ? text_end : first_mark(text_end, whole);
      if (mark == whole) break;
      at = after_end(mark, whole);
    }
    return {whole, false};
  }
  for (;;) {
    const char* found = search.find(at, end);
    if (found == end) {
      if (final) return {end, false};
      const char* mark = last_mark(at, end);
      return {mark ? after_end(mark, end) : at, false};
    }
    // The last mark before a match is no CR of a CR LF: its LF would come later.
    const char* mark = last_mark(at, found);
    const char* line = mark ? mark + 1 : at;
    const char* line_end = first_mark(found + search.size(), end);
    if (line_end == end && !final) return {line, false};
    // The first match of a line decides: one past its first 255 characters is no match.
    const bool in_cut = static_cast<size_t>(found + search.size() - line) <= max_text_length;
    if (in_cut && !take(cut_line(line, line_end))) return {end, true};
    if (line_end == end) return {end, false};
    at = after_end(line_end, end);
  }
}

// Sixty-four places from at, sixteen at a time: each lane's count of line ends (an LF, or a
// CR that no LF follows) grows by one for each it sees. The byte after the sixty-four is read.
#if defined(__SSE2__)
using byte_lanes = __m128i;
inline byte_lanes count_round(const char* at, byte_lanes counts) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (size_t block = 0; block < 4; ++block, at += byte_block_size) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
    // A mask's lane is -1: taken away, it adds one.
    counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(here, lf), lone_cr));
  }
  return counts;
}
inline size_t lane_sum(byte_lanes counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#else
using byte_lanes = byte_block;
inline byte_lanes count_round(const char* at, byte_lanes counts) {
  for (size_t block = 0; block < 4; ++block, at += byte_block_size) {
    byte_block here, next;
    std::memcpy(&here, at, sizeof here);
    std::memcpy(&next, at + 1, sizeof next);
    counts -= reinterpret_cast<byte_block>((here == '\n') | ((here == '\r') & (next != '\n')));
  }
  return counts;
}
inline size_t lane_sum(byte_lanes counts) {
  size_t sum = 0;
  for (size_t lane = 0; lane < byte_block_size; ++lane) sum += counts[lane];
  return sum;
}
#endif

// Counts the line ends of [begin, end): each LF, and each CR that no LF follows. A CR that is
// the last byte waits in cr_pending for the next bytes (or the log's end) to say whether it
// began a CR LF.
size_t count_line_ends(const char* begin, const char* end, bool& cr_pending) {
  size_t ends = 0;
  const char* at = begin;
  if (cr_pending && at < end) {
    if (*at != '\n') ++ends;
    cr_pending = false;
  }
  // Rounds whose byte after them is still in the bytes; a lane's count grows by at most four
  // a round, and the lanes are added up before one could overflow.
  constexpr size_t round_bytes = 4 * byte_block_size;
  constexpr size_t rounds_per_sum = 63;
  while (static_cast<size_t>(end - at) > round_bytes) {
    const size_t rounds = std::min(rounds_per_sum, static_cast<size_t>(end - at - 1) / round_bytes);
    byte_lanes counts{};
    for (size_t round = 0; round < rounds; ++round, at += round_bytes)
      counts = count_round(at, counts);
    ends += lane_sum(counts);
  }
  for (; at + 1 < end; ++at) ends += *at == '\n' || (*at == '\r' && at[1] != '\n');
  if (at < end) {
    if (*at == '\n') ++ends;
    if (*at == '\r') cr_pending = true;
  }
  return ends;
}

// One read at offset, retried when interrupted, until length bytes are in or the file ends.
size_t read_at(int file, const std::string& name, char* buffer, size_t length, off_t offset) {
  size_t have = 0;
  while (have < length) {
    ssize_t count = retry_interrupted([&] {
      return ::pread(file, buffer + have, length - have, offset + static_cast<off_t>(have));
    });
    if (count < 0) throw_io_error("read", name);
    if (count == 0) break;
    have += static_cast<size_t>(count);
  }
  return have;
}

}  // namespace

log_lines::log_lines(unique_fd file, std::string name, size_t read_size)
    : file_(std::move(file)),
      name_(std::move(name)),
      read_size_(std::max(read_size, byte_block_size)),
      capacity_(read_size_ + long_line) {
  struct stat info;
  if (::fstat(file_.get(), &info) != 0) throw_io_error("stat", name_);
  size_ = info.st_size;
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

void log_lines::rewind() {
  position_ = 0;
  carried_ = 0;
}

// Appends one read to what is carried. The log ends at the size it had at the open or at a
// Ctrl-Z, which the first read through learns; final says the bytes reach the log's end.
bool log_lines::read_more(size_t& length, bool& final) {
  const off_t limit = end_ >= 0 ? end_ : size_;
  const size_t wanted =
      static_cast<size_t>(std::min<off_t>(static_cast<off_t>(read_size_), limit - position_));
  char* into = buffer_.get() + carried_;
  const size_t got = wanted == 0 ? 0 : read_at(file_.get(), name_, into, wanted, position_);
  length = carried_ + got;
  final = got < wanted || position_ + static_cast<off_t>(got) == limit;
  const void* mark = end_ < 0 ? std::memchr(into, end_of_file_mark, got) : nullptr;
  if (mark != nullptr) {
    const size_t before = static_cast<size_t>(static_cast<const char*>(mark) - into);
    length = carried_ + before;
    end_ = position_ + static_cast<off_t>(before);
    final = true;
  } else if (final && end_ < 0) {
    end_ = position_ + static_cast<off_t>(got);
  }
  position_ += static_cast<off_t>(got);
  return length > 0;
}

off_t log_lines::log_end() {
  if (end_ < 0) {
    rewind();
    size_t length;
    bool final = false;
    while (!final) read_more(length, final);
  }
  return end_;
}

size_t log_lines::count(const folded_search& search) {
  if (!search.empty()) {
    size_t lines = 0;
    take_forward(search, [&lines](std::string_view) {
      ++lines;
      return true;
    });
    return lines;
  }
  // Without a text every line counts, so only the line ends are counted, and the last line
  // when it has no end.
  rewind();
  size_t lines = 0;
  bool cr_pending = false;
  char last = '\n';  // the log's last byte; an empty log has no last line
  bool final = false;
  while (!final) {
    size_t length;
    if (!read_more(length, final)) break;
    lines += count_line_ends(buffer_.get(), buffer_.get() + length, cr_pending);
    last = buffer_[length - 1];
  }
  if (cr_pending) ++lines;
  if (last != '\n' && last != '\r') ++lines;
  return lines;
}

void log_lines::take_forward(const folded_search& search, const log_line_taker& take) {
  forward(search, take, {});
}

void log_lines::write_forward(const log_line_writer& write) {
  forward(folded_search(""), {}, write);
}

void log_lines::forward(const folded_search& search, const log_line_taker& take,
                        const log_line_writer& write) {
  rewind();
  bool passing = false;  // in a long line already decided: its bytes to its end are passed
  for (;;) {
    size_t length;
    bool final;
    read_more(length, final);
    const char* begin = buffer_.get();
    const char* bytes_end = begin + length;
    // A CR at the end of what is read waits for the next byte: it may begin a CR LF.
    const char* end = !final && length > 0 && bytes_end[-1] == '\r' ? bytes_end - 1 : bytes_end;
    if (passing) {
      const char* mark = first_mark(begin, end);
      if (mark != end) {
        begin = after_end(mark, end);
        passing = false;
      } else {
        begin = end;
      }
    }
    const scan_result scanned = scan_lines(search, begin, end, final, take, write);
    if (scanned.stopped || final) return;
    const char* rest = passing ? end : scanned.rest;
    if (static_cast<size_t>(bytes_end - rest) >= long_line) {
      if (write)
        write(rest, bytes_end);
      else if (holds(search, rest, bytes_end) && !take(cut_line(rest, bytes_end)))
        return;
      passing = true;
      rest = end;
    }
    carried_ = static_cast<size_t>(bytes_end - rest);
    std::memmove(buffer_.get(), rest, carried_);
  }
}

void log_lines::take_backward(const folded_search& search, const log_line_taker& take) {
  off_t end = log_end();  // a line's start or the log's end
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(read_size_));
    const size_t length = static_cast<size_t>(end - start);
    // A file shortened since the count has no more lines to give.
    if (read_at(file_.get(), name_, buffer_.get(), length, start) < length) return;
    const char* begin = buffer_.get();
    const char* stop = begin + length;
    // The block's first bytes end a line that begins in an earlier block, unless it begins
    // the file; the lines after them are whole.
    const char* first = begin;
    if (start > 0) {
      const char* mark = first_mark(begin, stop);
      first = mark == stop ? stop : after_end(mark, stop);
    }
    if (first == stop) {
      // No line begins in the block: it is part of one line longer than a read, which is
      // taken or left on its first 255 characters.
      const char* mark = first_mark(begin, stop);
      const off_t line_end = start + (mark - begin);
      const off_t line = line_start_before(start);
      const size_t cut =
          read_at(file_.get(), name_, buffer_.get(),
                  static_cast<size_t>(std::min<off_t>(line_end - line, max_text_length)), line);
      if (holds(search, buffer_.get(), buffer_.get() + cut) &&
          !take(std::string_view(buffer_.get(), cut)))
        return;
      end = line;
      continue;
    }
    block_lines_.clear();
    scan_lines(search, first, stop, true,
               [this](std::string_view line) {
                 block_lines_.push_back(line);
                 return true;
               },
               {});
    for (auto line = block_lines_.rbegin(); line != block_lines_.rend(); ++line)
      if (!take(*line)) return;
    end = start + (first - begin);
  }
}

// After the last CR or LF before offset, read backwards block by block; 0 when there is none.
// Its LF cannot follow at offset: a block that begins with the LF of a CR LF has a line start.
off_t log_lines::line_start_before(off_t offset) {
  while (offset > 0) {
    const off_t start = std::max<off_t>(0, offset - static_cast<off_t>(read_size_));
    const size_t length = static_cast<size_t>(offset - start);
    if (read_at(file_.get(), name_, buffer_.get(), length, start) < length) return start;
    if (const char* mark = last_mark(buffer_.get(), buffer_.get() + length))
      return start + (mark - buffer_.get()) + 1;
    offset = start;
  }
  return 0;
}

}  // namespace amw
