// startup.h: the start-up and the end of every program.
#pragma once

namespace amw {

// Runs one program: reads the CGI environment, loads the configuration, then runs the
// program's main block. Returns the exit code: 0 after every answered request, also after
// error pages and refusals; the error number after a run-time I/O error, which is reported
// as one line on standard error naming the program, the operation and the file.
int run_program(const char* program_name, void (*main_block)());

// Ends the program after its response: what was written is sent, exit code 0.
[[noreturn]] void end_program();

}  // namespace amw
