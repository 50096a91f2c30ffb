// calls_log_fuzzer.cpp: the calls log read in blocks, fed hostile logs and filter texts.
//
// The input's first line is the filter text (in the code page), the rest the log. The lines
// log_lines counts and takes, forwards and backwards, in reads of several sizes, must be the
// lines of the line reader that the caller search finds; without a text, the rows of the
// whole log, split and escaped in one pass, must be those lines as html_text writes them.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "calllist/call_search.h"
#include "calllist/log_lines.h"
#include "fuzz_support.h"
#include "platform/unique_fd.h"
#include "text/code_page.h"
#include "text/html.h"
#include "text/text.h"

namespace {

using amw::fuzz::require;

std::vector<std::string> lines_read_one_by_one(const std::string& path, const std::string& text) {
  amw::line_reader reader(path);
  amw::call_search search(text);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next_line(line))
    if (search.matches(line)) lines.push_back(line);
  return lines;
}

amw::unique_fd open_log(const std::string& path) {
  return amw::unique_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string text = input.substr(0, line_end == std::string::npos ? 0 : line_end);
  const std::string log = line_end == std::string::npos ? input : input.substr(line_end + 1);
  // A text with a CR, a NUL or a Ctrl-Z is refused by the page before any search.
  if (text.find_first_of(std::string("\r\x1a\0", 3)) != std::string::npos) return 0;
  const std::string path = amw::fuzz::data_dir() + "calls.log";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << log;

  const std::vector<std::string> expected = lines_read_one_by_one(path, text);
  const amw::folded_search search(text);
  for (size_t read_size : {size_t{16}, size_t{37}, amw::log_lines::default_read_size}) {
    amw::log_lines lines(open_log(path), path, read_size);
    require(lines.count(search) == expected.size(), "the count is the line reader's");
    std::vector<std::string> taken;
    lines.take_forward(search, [&](std::string_view line) {
      taken.emplace_back(line);
      return true;
    });
    require(taken == expected, "the lines taken forwards are the line reader's");
    taken.clear();
    lines.take_backward(search, [&](std::string_view line) {
      taken.emplace_back(line);
      return true;
    });
    require(std::vector<std::string>(taken.rbegin(), taken.rend()) == expected,
            "the lines taken backwards are the line reader's, from the last");
    if (!text.empty()) continue;
    const amw::html_line_escaper escaper(amw::code_page_437);
    std::vector<char> room(amw::html_line_escaper::max_made);
    size_t row = 0;
    lines.write_forward([&](const char* line, const char* end) {
      size_t made = 0;
      const char* stop = escaper.escape(room.data(), line, end, made);
      require(row < expected.size(), "no more rows than lines");
      require(std::string(room.data(), made) == amw::html_text(expected[row], amw::code_page_437),
              "a row's text is html_text of its line");
      ++row;
      return stop;
    });
    require(row == expected.size(), "a row for every line");
  }
  return 0;
}
