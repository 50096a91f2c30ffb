// directory.h: wildcard search over one directory, in name order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace amw {

// The two kinds of directory search the system makes.
enum class entry_kind {
  ordinary_files,  // regular files whose name does not begin with '.'
  any_entry,       // every entry: directories and dot files included
};

// The names of one directory search, sorted by name without regard to case. The names are kept in
// one block, so a directory of a hundred thousand calls costs a few bytes per call.
class name_list {
 public:
  size_t size() const { return offsets_.size(); }
  bool empty() const { return offsets_.empty(); }
  std::string_view operator[](size_t index) const;

  void add(std::string_view name);
  void sort();

  class iterator {
   public:
    iterator(const name_list* list, size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const { return (*list_)[index_]; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return index_ != other.index_; }

   private:
    const name_list* list_;
    size_t index_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  std::string names_;              // every name, each followed by '\0'
  std::vector<uint32_t> offsets_;  // where each name begins in names_
};

// Lists the entries of a directory whose names match a pattern with '*' and '?', without
// regard to case. The argument is a directory text (ending with '/', or empty for the
// current directory) followed by the pattern, e.g. "/var/ansamat/*.idx". The pattern "*.*"
// matches every name. A directory that cannot be read gives an empty list.
name_list search_directory(std::string_view directory_and_pattern, entry_kind kind);

// True when a name matches a wildcard pattern without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace amw
