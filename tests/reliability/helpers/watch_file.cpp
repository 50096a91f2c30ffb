// watch_file.cpp: a reader that polls a file while writers replace it, and counts every read
// that found it absent or not whole.
//
//   watch_file --file F --patterns P --stop S --out O [--old F.old] [--generations]
//
// A read is whole when the file has exactly the lines of P, each ended by CR LF, and line i
// matches the extended regular expression on line i of P. With --generations each line ends
// in a counter that writers only raise: a read whose counter is lower than in an earlier read
// is a lost update, and the old file (read just before the file) must be a whole earlier
// generation: no counter above the file's. The figures go to O as name=value words.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

struct options {
  std::string file, patterns, stop, out, old;
  bool generations = false;
};

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--file")
      o.file = next();
    else if (a == "--patterns")
      o.patterns = next();
    else if (a == "--stop")
      o.stop = next();
    else if (a == "--out")
      o.out = next();
    else if (a == "--old")
      o.old = next();
    else if (a == "--generations")
      o.generations = true;
  }
  return o;
}

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> read_all(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

// The lines of a whole read, without their CR LF; nothing when the content is not whole.
std::optional<std::vector<std::string>> whole_lines(const std::string& content,
                                                    const std::vector<std::regex>& patterns) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;  // a last line without its end
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() != patterns.size()) return std::nullopt;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!std::regex_match(lines[i], patterns[i])) return std::nullopt;
  return lines;
}

long counter(const std::string& line) {
  size_t digits = line.find_last_not_of("0123456789");
  digits = digits == std::string::npos ? 0 : digits + 1;
  return digits < line.size() ? std::stol(line.substr(digits)) : -1;
}

std::vector<long> counters(const std::vector<std::string>& lines) {
  std::vector<long> result;
  for (const std::string& line : lines) result.push_back(counter(line));
  return result;
}

bool any_above(const std::vector<long>& a, const std::vector<long>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] > b[i]) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  options o = parse(argc, argv);
  std::vector<std::regex> patterns;
  {
    std::ifstream in(o.patterns);
    for (std::string line; std::getline(in, line);)
      patterns.emplace_back(line, std::regex::extended);
  }
  std::map<std::string, long> figures = {{"reads", 0},     {"absent", 0},         {"torn", 0},
                                         {"regressed", 0}, {"old_reads", 0},      {"old_absent", 0},
                                         {"old_torn", 0},  {"old_not_earlier", 0}};
  std::vector<long> highest;
  // The writers may not have started yet; the stop file is looked for after each read, so
  // there is always at least one read.
  do {
    std::optional<std::vector<long>> old_counters;
    if (!o.old.empty()) {
      if (std::optional<std::string> old = read_all(o.old)) {
        ++figures["old_reads"];
        if (auto lines = whole_lines(*old, patterns))
          old_counters = counters(*lines);
        else
          ++figures["old_torn"];
      } else {
        ++figures["old_absent"];
      }
    }
    ++figures["reads"];
    std::optional<std::string> content = read_all(o.file);
    if (!content) {
      ++figures["absent"];
      continue;
    }
    std::optional<std::vector<std::string>> lines = whole_lines(*content, patterns);
    if (!lines) {
      ++figures["torn"];
      continue;
    }
    if (!o.generations) continue;
    std::vector<long> now = counters(*lines);
    if (any_above(highest, now)) ++figures["regressed"];
    if (old_counters && any_above(*old_counters, now)) ++figures["old_not_earlier"];
    if (highest.empty()) highest = now;
    for (size_t i = 0; i < now.size() && i < highest.size(); ++i)
      highest[i] = std::max(highest[i], now[i]);
  } while (::access(o.stop.c_str(), F_OK) != 0);

  std::FILE* out = std::fopen(o.out.c_str(), "w");
  if (!out) return 1;
  for (const auto& [name, value] : figures) std::fprintf(out, "%s=%ld ", name.c_str(), value);
  std::fprintf(out, "\n");
  std::fclose(out);
  return 0;
}
