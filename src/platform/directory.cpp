// directory.cpp: directory search with DOS-style wildcards.
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace amw {

// The names lie in the block in the list's order, each followed by a '\0': a name ends where
// the next begins, so no name is looked at to learn its length.
std::string_view name_list::operator[](size_t index) const {
  const size_t end = index + 1 < offsets_.size() ? offsets_[index + 1] : names_.size();
  return std::string_view(names_.data() + offsets_[index], end - offsets_[index] - 1);
}

void name_list::add(std::string_view name) {
  offsets_.push_back(static_cast<uint32_t>(names_.size()));
  names_.append(name);
  names_.push_back('\0');
}

namespace {

// The first eight characters of a name in lower case as one number, the first character
// in the highest byte and a short name filled with zeros: two numbers compare as the names'
// beginnings do without regard to case.
uint64_t sort_prefix(const char* name) {
  uint64_t prefix = 0;
  bool ended = false;
  for (size_t i = 0; i < 8; ++i) {
    unsigned char c = ended ? '\0' : static_cast<unsigned char>(name[i]);
    ended = c == '\0';
    prefix = prefix << 8 | static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
  }
  return prefix;
}

}  // namespace

void name_list::sort() {
  // Without regard to case, as names are compared here, so call0002.idx comes between
  // CALL0001.IDX and CALL0003.IDX; names that differ only in case keep byte order. A
  // directory of a hundred thousand calls takes some two million comparisons: the names'
  // beginnings, formed once as numbers, decide most of them without comparing texts.
  struct entry {
    uint64_t prefix;
    uint32_t offset;
    uint32_t length;
  };
  std::vector<entry> entries;
  entries.reserve(offsets_.size());
  for (size_t index = 0; index < offsets_.size(); ++index) {
    const std::string_view name = (*this)[index];
    entries.push_back(
        {sort_prefix(name.data()), offsets_[index], static_cast<uint32_t>(name.size())});
  }
  std::sort(entries.begin(), entries.end(), [this](const entry& a, const entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int order = strcasecmp(names_.data() + a.offset, names_.data() + b.offset);
    return order != 0 ? order < 0
                      : std::strcmp(names_.data() + a.offset, names_.data() + b.offset) < 0;
  });
  // The names laid out anew in their order: a caller that looks at each in turn between system
  // calls (a stat for each index) reads the block from start to end, not ten thousand places
  // of it.
  std::string sorted;
  sorted.reserve(names_.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    offsets_[i] = static_cast<uint32_t>(sorted.size());
    sorted.append(names_, entries[i].offset, entries[i].length + 1);
  }
  names_ = std::move(sorted);
}

namespace {

// A wildcard pattern, looked at once for all the names of a directory.
class wildcard {
 public:
  explicit wildcard(std::string_view pattern) {
    // On the original platform "*.*" matched every name, also those without a dot.
    if (pattern == "*.*") pattern = "*";
    pattern_ = pattern;
    // "*.idx" and the like: a suffix compared without regard to case, without fnmatch.
    std::string_view suffix = pattern.substr(std::min<size_t>(1, pattern.size()));
    by_suffix_ =
        pattern.starts_with('*') && suffix.find_first_of("*?[\\") == std::string_view::npos;
    if (by_suffix_) suffix_ = suffix;
  }

  // The name must be followed by a '\0', as fnmatch reads it.
  bool matches(std::string_view name) const {
    if (by_suffix_)
      return name.size() >= suffix_.size() &&
             equals_ignoring_case(name.substr(name.size() - suffix_.size()), suffix_);
    return fnmatch(pattern_.c_str(), name.data(), FNM_CASEFOLD) == 0;
  }

 private:
  std::string pattern_;
  bool by_suffix_;
  std::string suffix_;
};

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  return wildcard(pattern).matches(std::string(name));
}

namespace {

bool is_ordinary_file(const std::string& directory, const dirent64* entry) {
  if (entry->d_name[0] == '.') return false;
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
  struct stat info;
  std::string path = directory + entry->d_name;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

name_list search_directory(std::string_view directory_and_pattern, entry_kind kind) {
  std::string directory(directory_part(directory_and_pattern));
  const wildcard pattern(name_part(directory_and_pattern));
  name_list names;
  // getdents64 on a descriptor of our own: opendir would add an fstat to every listing.
  unique_fd listing = open_file(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
  if (!listing) return names;
  // A small directory (the usual one, and the status request's) is read into a block within
  // the stack pages that the start already touched; a listing that fills it goes on in a
  // large block, one read for some thousand names.
  alignas(dirent64) char small_block[1024];
  std::unique_ptr<char[]> large_block;
  constexpr size_t large_size = 32 * 1024;
  constexpr size_t largest_entry = offsetof(dirent64, d_name) + 256 + alignof(dirent64);
  char* block = small_block;
  size_t block_size = sizeof small_block;
  for (;;) {
    ssize_t count = ::getdents64(listing.get(), block, block_size);
    if (count <= 0) break;
    for (ssize_t at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      at += entry->d_reclen;
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      if (!pattern.matches(name)) continue;
      if (kind == entry_kind::ordinary_files && !is_ordinary_file(directory, entry)) continue;
      names.add(name);
    }
    if (!large_block && static_cast<size_t>(count) + largest_entry > block_size) {
      large_block = std::make_unique_for_overwrite<char[]>(large_size);
      block = large_block.get();
      block_size = large_size;
    }
  }
  names.sort();
  return names;
}

}  // namespace amw
