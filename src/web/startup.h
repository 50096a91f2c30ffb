// startup.h: the start-up of every program.
#pragma once

#include "web/request_context.h"

namespace amw {

using program_block = void (*)(request_context& context);

// Runs one program: reads the CGI environment, loads the configuration, makes the request's
// context and runs the program's main block with it; a configuration that cannot be loaded is
// answered with its one-line page instead, and a request that is too long with its refusal on
// a page with the menu bar. Returns the exit code: 0 after every answered request, also after
// error pages and refusals; exit_no_permission when a program started as root cannot become
// the owner of its directory (answered with that line as well); exit_io_error after a run-time
// I/O error, which is reported as one line on standard error naming the program, the operation
// and the file.
int run_program(const char* program_name, program_block main_block);

}  // namespace amw
