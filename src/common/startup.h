// startup.h: the start-up and the end of every program.
#pragma once

#include "common/request_context.h"

namespace amw {

using program_block = void (*)(request_context& context);

// Runs one program: reads the CGI environment, loads the configuration, makes the request's
// context and runs the program's main block with it. Returns the exit code: 0 after every
// answered request, also after error pages and refusals; the error number after a run-time
// I/O error, which is reported as one line on standard error naming the program, the
// operation and the file.
int run_program(const char* program_name, program_block main_block);

// Ends the program after its response: what was written is sent, exit code 0.
[[noreturn]] void end_program();

}  // namespace amw
