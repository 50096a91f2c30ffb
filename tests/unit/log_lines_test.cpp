// log_lines_test.cpp: the calls log read in blocks gives the lines the line reader gives, and
// the filter finds what the caller search finds in them.
#include "calllist/log_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calllist/call_search.h"
#include "cgi/cgi_run.h"
#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {
namespace {

struct read_log {
  size_t count;
  std::vector<std::string> forward;
  std::vector<std::string> backward;
  std::vector<std::string> written;  // every line, as a page of all lines writes them
};

// A writer of lines as write_forward wants one: the text up to the first CR or LF, at most
// 255 characters of it.
const char* line_text_end(const char* line, const char* end) {
  const char* stop = line;
  while (stop != end && stop - line < 255 && *stop != '\r' && *stop != '\n') ++stop;
  return stop;
}

// The log read by log_lines, one read of read_size bytes at a time.
read_log blocks_of(const std::string& content, const std::string& text, size_t read_size) {
  test::temp_dir dir;
  dir.write("calls.log", content);
  const std::string name = dir.path() + "calls.log";
  log_lines log(unique_fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), name, read_size);
  const folded_search search(text);
  read_log read{log.count(search), {}, {}};
  log.take_forward(search, [&](std::string_view line) {
    read.forward.emplace_back(line);
    return true;
  });
  log.take_backward(search, [&](std::string_view line) {
    read.backward.emplace_back(line);
    return true;
  });
  log.write_forward([&](const char* line, const char* end) {
    const char* stop = line_text_end(line, end);
    read.written.emplace_back(line, stop);
    return stop;
  });
  return read;
}

// What the page read before: every line through line_reader, asked by call_search.
std::vector<std::string> lines_read_one_by_one(const std::string& content,
                                               const std::string& text) {
  test::temp_dir dir;
  dir.write("calls.log", content);
  line_reader reader(dir.path() + "calls.log");
  call_search search(text);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next_line(line))
    if (search.matches(line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> reversed(std::vector<std::string> lines) {
  return {lines.rbegin(), lines.rend()};
}

// The cases where a block search could go wrong, each read through blocks of sixteen bytes
// and of the full size.
TEST(LogLines, FindsTheLinesThatHoldTheTextWhereverTheBlocksEnd) {
  const std::string filler = "0123456789abcdef";  // one read block of the small reads
  struct {
    const char* what;
    std::string content;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a match across a block's edge",
       filler.substr(0, 12) + "Fernabfrage x\r\nnone\r\n",
       "fernabfrage",
       {filler.substr(0, 12) + "Fernabfrage x"}},
      {"in the first line",
       "Fernabfrage 1\r\nAnruf\r\nAnruf\r\n",
       "FERNABFRAGE",
       {"Fernabfrage 1"}},
      {"in the last line, which has no line end",
       "Anruf\r\nAnruf\r\nx Fernabfrage",
       "Fernabfrage",
       {"x Fernabfrage"}},
      {"the code page's umlauts in either case",
       "M\x8eRZ\r\nm\x84rz\r\nmarz\r\n",
       "m\x84rz",
       {"M\x8eRZ", "m\x84rz"}},
      {"Ä typed finds ä", "ausgef\x81hrt\r\n", "AUSGEF\x9aHRT", {"ausgef\x81hrt"}},
      {"a match that spans two lines is none",
       "Fern\r\nabfrage\r\nFern\nabfrage\rx",
       "Fernabfrage",
       {}},
      {"a match past the first 255 characters is none",
       std::string(250, 'x') + "Fernabfrage\r\n" + std::string(240, 'y') + "Fernabfrage\r\n",
       "Fernabfrage",
       {std::string(240, 'y') + "Fernabfrage"}},
      {"a line longer than a read",
       std::string(700, 'a') + "Fernabfrage\r\nFernabfrage",
       "fernabfrage",
       {"Fernabfrage"}},
      {"a Ctrl-Z ends the log",
       "Fernabfrage 1\r\nFernabfrage 2\x1a\r\nFernabfrage 3\r\n",
       "Fernabfrage",
       {"Fernabfrage 1", "Fernabfrage 2"}},
      {"every line without a text", "a\r\n\r\nb\rc\nd", "", {"a", "", "b", "c", "d"}},
      {"CR LF across a block's edge",
       filler.substr(0, 15) + "\r\n" + "b\r\n",
       "",
       {filler.substr(0, 15), "b"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(lines_read_one_by_one(c.content, c.text), c.lines) << c.what;
    for (size_t read_size : {size_t{16}, log_lines::default_read_size}) {
      const read_log read = blocks_of(c.content, c.text, read_size);
      EXPECT_EQ(read.count, c.lines.size()) << c.what << ", reads of " << read_size;
      EXPECT_EQ(read.forward, c.lines) << c.what << ", reads of " << read_size;
      EXPECT_EQ(read.backward, reversed(c.lines)) << c.what << ", reads of " << read_size;
    }
  }
}

// A log of random lines: short and long ones (past 255 characters and past a read), every
// kind of line end, empty lines, markup and the code page's letter pairs, sometimes a Ctrl-Z.
std::string random_log(std::mt19937& random) {
  const std::string letters = "abAB \x84\x8e\x81\x9a<&\t";
  const std::vector<std::string> line_ends = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  std::string log;
  const int lines = std::uniform_int_distribution<int>(0, 60)(random);
  for (int n = 0; n < lines; ++n) {
    const int kind = std::uniform_int_distribution<int>(0, 19)(random);
    const size_t length = kind == 0   ? 254 + random() % 4
                          : kind == 1 ? 600 + random() % 900
                                      : random() % 40;
    for (size_t i = 0; i < length; ++i) log += letters[random() % letters.size()];
    if (random() % 97 == 0) log += '\x1a';
    log += line_ends[random() % line_ends.size()];
  }
  if (random() % 2 == 0) log += "ab last";  // a last line without an end
  return log;
}

// Old against new: the lines log_lines finds in blocks are those the line reader's lines and
// the caller search give, counted, forwards and backwards, for reads of many sizes.
TEST(LogLines, GivesTheLinesOfTheLineReaderForRandomLogs) {
  std::mt19937 random(20270105);
  const std::string texts[] = {"",
                               "a",
                               "ab",
                               "Ab",
                               "b a",
                               "\x84",
                               "\x8e"
                               "a",
                               "<&",
                               std::string(30, 'a')};
  for (int round = 0; round < 40; ++round) {
    const std::string log = random_log(random);
    for (const std::string& text : texts) {
      const std::vector<std::string> expected = lines_read_one_by_one(log, text);
      for (size_t read_size : {size_t{16}, size_t{17}, size_t{100}, size_t{1000}}) {
        const read_log read = blocks_of(log, text, read_size);
        ASSERT_EQ(read.count, expected.size()) << round << " " << text << " " << read_size;
        ASSERT_EQ(read.forward, expected) << round << " " << text << " " << read_size;
        ASSERT_EQ(read.backward, reversed(expected)) << round << " " << text << " " << read_size;
        if (text.empty()) {
          ASSERT_EQ(read.written, expected) << round << " " << read_size;
        }
      }
    }
  }
}

// A page stops the reading once it has its lines.
TEST(LogLines, StopsWhenTheTakerHasItsLines) {
  test::temp_dir dir;
  dir.write("calls.log", "1\r\n2\r\n3\r\n4\r\n");
  const std::string name = dir.path() + "calls.log";
  log_lines log(unique_fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), name, 16);
  std::vector<std::string> taken;
  auto two = [&](std::string_view line) {
    taken.emplace_back(line);
    return taken.size() < 2;
  };
  log.take_backward(folded_search(""), two);
  log.take_forward(folded_search(""), two);
  EXPECT_EQ(taken, (std::vector<std::string>{"4", "3", "1"}));
}

}  // namespace
}  // namespace amw
