// password_input.h: reading the new password without showing it.
//
// From the terminal the password is asked twice with echo off, and the terminal is set back
// however the command ends (also by Ctrl-C). From standard input one line is read, for
// scripts: nothing is asked and nothing is echoed.
#pragma once

#include <string>

namespace amw {

// The outcome of asking: the password, or why there is none.
struct password_answer {
  std::string password;
  std::string problem;  // empty when password holds the answer
};

// Asks on the controlling terminal (/dev/tty) twice; the two answers must agree.
password_answer ask_on_terminal();

// The first line of standard input, without its line end.
password_answer read_from_stdin();

}  // namespace amw
