// text_test.cpp: the line reader, the line writer and the decoding rules.
#include "text/text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "text/plain_lines.h"
#include "web/request.h"

namespace amw {
namespace {

std::vector<std::string> read_lines(const std::string& content, bool whole = false) {
  test::temp_dir dir;
  dir.write("f.txt", content);
  line_reader reader(dir.path() + "f.txt");
  EXPECT_TRUE(reader.is_open());
  std::vector<std::string> lines;
  std::string line;
  while (whole ? reader.next_whole_line(line) : reader.next_line(line)) lines.push_back(line);
  return lines;
}

TEST(LineReader, LineEndsAndEndOfFileMark) {
  struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"\x1a"
       "a",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_lines(c.content), c.lines) << c.content;
}

// The views are the lines next_whole_line reads, whatever the place of a line's end in the read
// block: read through a block of seven bytes, a CR LF falls across its edge, a CR is its last
// byte, a line is longer than the block.
TEST(LineReader, ViewsAreTheWholeLines) {
  const std::string contents[] = {
      "",
      "a\r\nbb\r\nccc\r\n",
      "abcdef\r\nabcde\r\nabcdefg\r\n\r\nlonger than the block\r\nz",
      "a\nb\rc\r\nd\n\re",
      "abcdef\rg\r\n",
      "ab\r\ncd\x1a"
      "ef\r\n",
      "\r\n\r\n\r\n\r\n",
  };
  for (const std::string& content : contents) {
    test::temp_dir dir;
    dir.write("f.txt", content);
    const std::string path = dir.path() + "f.txt";
    std::vector<std::string> expected;
    line_reader whole(path);
    for (std::string line; whole.next_whole_line(line);) expected.push_back(line);
    for (size_t block : {size_t{7}, size_t{0}}) {  // 0: the reader's own block
      std::vector<char> buffer(block);
      line_reader reader(AT_FDCWD, path.c_str(), path, std::span<char>(buffer));
      std::vector<std::string> lines;
      std::string room;
      for (std::string_view line; reader.next_whole_view(line, room);) lines.emplace_back(line);
      EXPECT_EQ(lines, expected) << "block " << block << ": " << content;
    }
  }
}

// Line ends are looked for sixteen bytes at a time: a mark at any place of a block, or in the
// bytes after the last whole block, ends the line there.
TEST(LineReader, LineEndsAtEveryPlaceOfABlock) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string text(length, 'x');
    for (std::string end : {"\r\n", "\n", "\r"})
      EXPECT_EQ(read_lines(text + end + "y"), (std::vector<std::string>{text, "y"})) << length;
    EXPECT_EQ(read_lines(text + "\x1ay"),
              (length == 0 ? std::vector<std::string>{} : std::vector<std::string>{text}))
        << length;
  }
}

TEST(LineReader, LongLinesAreCutOrKeptWhole) {
  std::string long_line(300, 'x');
  std::string content = long_line + "\r\nshort\r\n";
  EXPECT_EQ(read_lines(content), (std::vector<std::string>{std::string(255, 'x'), "short"}));
  EXPECT_EQ(read_lines(content, true), (std::vector<std::string>{long_line, "short"}));
}

TEST(LineReader, CrLfSplitAcrossBlocks) {
  // The reader's block is 64 KiB: a CR at its very end and the LF in the next block are one
  // line end, not two.
  std::string first(64 * 1024 - 1, 'a');
  std::string content = first + "\r\nb\r\n";
  auto lines = read_lines(content, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], "b");
}

// The copy that changes a few lines must write what reading every line whole and writing it
// back with CR LF writes, but for the picked lines: its runs of bytes, taken straight from the
// read block, must neither lose, repeat nor join a line at a block's edge, nor keep a line end
// that is not CR LF.
TEST(LineReader, CopyWithChangedLinesIsTheLineByLineCopy) {
  const size_t block = 64 * 1024;
  const std::string long_line(300, 'l');
  const std::string huge_line(block + 100, 'h');  // longer than a block
  auto filler = [](size_t bytes) { return std::string(bytes, 'f'); };
  const std::string cases[] = {
      "",
      "a\r\nPICK 1\r\nb\r\n",
      "PICK first\r\nlast without end",
      "a\nb\rc\r\n\r\nPICK\n\r\nd",
      "a\r\nb\x1a"
      "PICK after the end\r\n",
      "a\r\n\x1a"
      "b\r\n",
      long_line + "\r\nPICK " + long_line + "\r\n" + long_line,
      // A line, a picked line and a CR LF across the first block's edge.
      filler(block - 5) + "\r\nPICK across\r\nz\r\n",
      filler(block - 1) + "\r\nPICK\r\n",
      filler(block - 2) + "\r\n" + "PICK\r\n",
      filler(block - 3) +
          "\r\nPI"
          "CK\r\n",
      filler(block - 1) + "\rPICK\r\n",
      huge_line + "\r\nPICK\r\n" + huge_line + "\r\n" + filler(block) + "\r\n",
  };
  auto picked = [](std::string_view line) { return line.starts_with("PICK"); };
  // With no prefix every line is looked at; with one, only the lines that may begin with it.
  for (std::string_view prefix : {"", "P", "PICK"})
    for (const std::string& content : cases) {
      test::temp_dir dir;
      dir.write("in.txt", content);
      std::string expected;
      line_reader lines(dir.path() + "in.txt");
      for (std::string line; lines.next_whole_line(line);)
        expected += (picked(line) ? "changed " + line.substr(4) : line) + "\r\n";

      line_reader reader(dir.path() + "in.txt");
      {
        unique_fd out(::open((dir.path() + "out.txt").c_str(), O_WRONLY | O_CREAT, 0600));
        line_writer writer(out.get(), "out.txt");
        reader.copy_lines(writer, prefix, picked, [&](std::string_view line) {
          writer.whole_line("changed " + std::string(line.substr(4)));
        });
        writer.flush();
      }
      EXPECT_EQ(dir.read("out.txt"), expected)
          << "prefix " << prefix << ": " << content.substr(0, 60);
    }
}

// The search that passes plain lines stops at the line that has to be looked at, wherever it
// stands against the sixty-four bytes looked at together and the halves of thirty-two the
// AVX2 build compares: a key straddling them, a CR LF split by them, a last line without its
// end, and a line end that is not CR LF. Each build of the search runs the same table.
void expect_plain_lines_skipped(chunk_pass pass) {
  const std::string row(60, 'r');  // with CR LF, 62 bytes: every edge falls inside some line
  struct search_case {
    std::string bytes;
    std::string_view prefix;
    size_t stop;  // npos: the end of the bytes
  };
  const size_t all = std::string::npos;
  const search_case cases[] = {
      {row + "\r\n" + row + "\r\n", "KEY", all},
      {"KEY\r\n", "KEY", 0},
      {row + "\r\nKEY 1\r\n", "KEY", 62},
      {row + "\r\n" + row + "\r\nKEY", "KEY", 124},         // the last line, without its end
      {row + "\r\n" + row + "\r\nKE", "KEY", 124},          // the bytes end before the prefix would
      {std::string(63, 'a') + "\r\nKEY\r\n", "KEY", 65},    // CR LF split by the 64-byte edge
      {std::string(62, 'a') + "\r\nKEYZ\r\n", "KEYZ", 64},  // a key right at the edge
      {std::string(60, 'a') + "\r\nLONGER KEY 1\r\n", "LONGER KEY", 62},  // a key across it
      {std::string(60, 'a') + "\r\nLONGER KEY 2\r\n", "LONGER KEY 1", all},
      {row + "\r\nKEX\r\nKEY\r\n", "KEY", 67},                // the same last byte, another key
      {row + "\r\n" + row + "\n" + row + "\r\n", "KEY", 62},  // a lone LF
      {row + "\r\n" + row + "\r" + row + "\r\n", "KEY", 62},  // a lone CR
      {row + "\r\n" + row + "\x1a\r\n", "KEY", 62},           // the end-of-file mark
      {row + "\r", "KEY", 0},                                 // a CR whose LF is not in the bytes
      {"a\tb\x01c\r\n" + row + "\r\n", "KEY", all},           // other control bytes are text
      {row + "\r\n" + row + "\r\n", "", 0},                   // no prefix: every line is looked at
      {std::string(300, 'l') + "\r\nKEY\r\n", "KEY", 302},    // after a line over 255 characters
      {std::string(300, 'l') + "\r\nKEX\r\n", "KEY", all},
      {"a\nKEY\n", "KEY", 0},                                       // lone LF line ends throughout
      {std::string(62, 'a') + "\r\n\n" + row + "\r\n", "KEY", 64},  // a lone LF at the edge
      {std::string(62, 'a') + "\r\n\x1a" + row + "\r\n", "KEY", 64},  // Ctrl-Z at the edge
      {std::string(62, 'a') + "\r\n" + std::string(62, 'b') + "\r\nKEY\r\n" + row + "\r\n", "KEY",
       128},                                                             // a key at the next edge
      {std::string(200, 'a') + "\r" + row + "\r\n", "KEY", 0},           // a lone CR past a chunk
      {std::string(30, 'a') + "\r\nKEY\r\n" + row + "\r\n", "KEY", 32},  // a key at 32
      {std::string(31, 'a') + "\r\nKEY\r\n" + row + "\r\n", "KEY", 33},  // CR LF split by 32
      {std::string(26, 'a') + "\r\nLONGER KEY 1\r\n" + row + "\r\n", "LONGER KEY", 28},
      {std::string(26, 'a') + "\r\nLONGER KEY 2\r\n" + row + "\r\n", "LONGER KEY 1", all},
      {std::string(30, 'a') + "\r\n\n" + row + "\r\n", "KEY", 32},    // a lone LF at 32
      {std::string(30, 'a') + "\r\n\r" + row + "\r\n", "KEY", 32},    // a lone CR at 32
      {std::string(30, 'a') + "\r\n\x1a" + row + "\r\n", "KEY", 32},  // Ctrl-Z at 32
      {row + "\r\n" + std::string(300, 'l') + "\r\n" + row + "\r\nKEY\r\n", "KEY", 426},
  };
  for (const search_case& c : cases) {
    const char* begin = c.bytes.data();
    const char* end = begin + c.bytes.size();
    const size_t stop =
        static_cast<size_t>(skip_plain_lines_by(pass, begin, end, c.prefix) - begin);
    EXPECT_EQ(stop, c.stop == all ? c.bytes.size() : c.stop)
        << "prefix " << c.prefix << ": " << c.bytes.substr(0, 80);
  }
}

TEST(SkipPlainLines, StopsAtTheFirstLineToLookAt) { expect_plain_lines_skipped(pass_plain_chunks); }

TEST(SkipPlainLines, StopsAtTheFirstLineToLookAtWithAvx2) {
#if defined(AMW_HAVE_AVX2_SEARCH)
  if (!avx2_usable()) GTEST_SKIP() << "this processor runs no AVX2 code";
  expect_plain_lines_skipped(pass_plain_chunks_avx2);
#else
  GTEST_SKIP() << "the AVX2 search is built for x86-64 only";
#endif
}

TEST(LineReader, MissingFileIsNotOpen) {
  line_reader reader("/nonexistent/amw/file");
  EXPECT_FALSE(reader.is_open());
  std::string line;
  EXPECT_FALSE(reader.next_line(line));
}

// The machine's files are found in any case; the front end's own state files only under
// their own names, and never through a link.
TEST(LineReader, AnExactNameReaderTakesNoOtherCaseAndNoLink) {
  test::temp_dir dir;
  dir.write("STATE.DAT", "machine\r\n");
  dir.write("own.dat", "own\r\n");
  ASSERT_EQ(::symlink((dir.path() + "own.dat").c_str(), (dir.path() + "link.dat").c_str()), 0);
  std::string line;
  EXPECT_TRUE(line_reader(dir.path() + "state.dat").next_line(line));
  EXPECT_EQ(line, "machine");
  EXPECT_FALSE(exact_name_reader(dir.path() + "state.dat").is_open());
  EXPECT_FALSE(exact_name_reader(dir.path() + "link.dat").is_open());
  line_reader own = exact_name_reader(dir.path() + "own.dat");
  ASSERT_TRUE(own.next_line(line));
  EXPECT_EQ(line, "own");
}

TEST(LineWriter, CutsAt255AndEndsWithCrLf) {
  test::temp_dir dir;
  std::string name = dir.path() + "out.txt";
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  {
    line_writer writer(fd, name);
    writer.line(std::string(300, 'y'));
    writer.whole_line(std::string(300, 'z'));
    writer.line("");
    writer.flush();
  }
  ::close(fd);
  EXPECT_EQ(dir.read("out.txt"),
            std::string(255, 'y') + "\r\n" + std::string(300, 'z') + "\r\n\r\n");
}

// A response is held back until it passes 64 KiB, whatever size its first buffer has (a head
// decided late must still go first), and pieces of every size arrive whole and in order.
TEST(LineWriter, HoldsBackAFirst64KiBAndKeepsTheOrderOfEveryPiece) {
  test::temp_dir dir;
  std::string name = dir.path() + "out.txt";
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string small(3000, 's'), middle(5000, 'm'), large(70000, 'l');
  {
    line_writer writer(fd, name);
    writer.raw(small);
    writer.raw(middle);
    for (int i = 0; i < 200; ++i) writer.line(std::string(98, 'p'));
    EXPECT_EQ(dir.read("out.txt"), "");  // 28,000 bytes: all still buffered
    writer.raw(large);
    writer.raw(small);
    writer.flush();
  }
  ::close(fd);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += std::string(98, 'p') + "\r\n";
  EXPECT_EQ(dir.read("out.txt"), small + middle + lines + large + small);
}

// Standard output asks for a larger pipe once a page outgrows the writer's buffer, and only
// then: the many short answers leave the web server's pipe as it is.
TEST(LineWriter, GrowsAPipeOnlyForOutputLongerThanItsBuffer) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int default_size = ::fcntl(pipe_ends[1], F_GETPIPE_SZ);
  // Never blocks: a pipe that did not grow makes the test fail instead of hang.
  ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
  const std::string line(98, 'p');
  size_t written = 0;
  {
    line_writer writer(pipe_ends[1], "pipe", true);
    writer.line("short");
    writer.flush();
    written += 7;
    EXPECT_EQ(::fcntl(pipe_ends[1], F_GETPIPE_SZ), default_size);
    for (int i = 0; i < 700; ++i, written += 100) writer.line(line);  // 70,000 bytes
    EXPECT_GT(::fcntl(pipe_ends[1], F_GETPIPE_SZ), default_size);
    writer.flush();
  }
  ::close(pipe_ends[1]);
  std::string received;
  char block[4096];
  for (ssize_t count; (count = ::read(pipe_ends[0], block, sizeof block)) > 0;)
    received.append(block, static_cast<size_t>(count));
  ::close(pipe_ends[0]);
  EXPECT_EQ(received.size(), written);
  EXPECT_TRUE(received.starts_with("short\r\n" + line + "\r\n"));
}

TEST(UrlDecode, FullDecoding) {
  struct {
    std::string in, out;
  } cases[] = {
      {"1%2C2", "1,2"},   {"A%26B", "A&B"},       {"two+words", "two words"}, {"50%25", "50%"},
      {"%zz%4", "%zz%4"}, {"%e4%C4", "\xe4\xc4"}, {"a%2Bb", "a+b"},           {"%", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_decode_fully(c.in), c.out) << c.in;
  EXPECT_TRUE(has_control_byte(url_decode_fully("a%0Db")));
  EXPECT_TRUE(has_control_byte(url_decode_fully("a%00b")));
  EXPECT_TRUE(has_control_byte(url_decode_fully("a%1Ab")));
  EXPECT_FALSE(has_control_byte(url_decode_fully("a%09b+c")));
}

}  // namespace
}  // namespace amw
