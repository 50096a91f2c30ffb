// line_marks.h: the bytes that end the machine's lines and files, and a count of marked lines
// that the searches past plain lines make as they go.
#pragma once

namespace amw {

// Ctrl-Z: where a file of the machine's ends, whatever follows it.
inline constexpr char end_of_file_mark = '\x1a';

// A count of the lines a search passes that hold both marks in their first 255 characters and
// do not begin with the excluded byte (the option lines of ansamat.cfg: '_', '=', not '#'),
// made in the search's own look at the bytes. counting off: the count is wanted no more.
struct marked_lines {
  char first_mark;
  char second_mark;
  char excluded_start;
  int count = 0;
  bool counting = true;
};

}  // namespace amw
