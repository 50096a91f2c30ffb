// temporary_file.h: a file written beside its target and renamed over it, removed unless it
// was renamed.
//
// The one module under every writer that makes a file in full before it replaces another:
// the replacement of the machine's files (file_replacement.h) makes its new file with it, the
// session tokens and the device key hold theirs by name, and so does the MP3 making the
// encoder's work file.
// Failures follow the store's convention: a create, flush or close that fails throws
// io_error; a rename reports false with errno set, and the file stays the owner's to remove.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace amw {

class temporary_file {
 public:
  // Names the file; nothing is made, and nothing is removed, until create().
  explicit temporary_file(std::string path) : path_(std::move(path)) {}
  ~temporary_file() { remove(); }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;

  const std::string& path() const { return path_; }

  // Makes the file anew (whatever had its name, a link included, is removed first, never
  // written through) and returns its descriptor, to be borrowed; throws io_error when it
  // cannot be made.
  int create();

  // Takes the file already made under path (by mkostemp, or for a program that writes it) as
  // this owner's, by name: it is removed unless renamed. Nothing is opened.
  void adopt() { owned_ = true; }

  // Flushes the written file to disk and closes it; throws io_error when either fails.
  void finish();

  // Renames the file over target; false (errno set) when the rename fails, the file then
  // still being this owner's.
  [[nodiscard]] bool rename_to(const std::string& target);

  // Closes and deletes the file made by create() or adopted unless it was renamed; a file
  // already gone is as good as removed, a failed close loses nothing of a file that goes, and
  // errno stays what it was (the failure that led here).
  void remove();

 private:
  std::string path_;
  unique_fd descriptor_;
  bool owned_ = false;  // made by create() or adopted, and not renamed yet
};

}  // namespace amw
