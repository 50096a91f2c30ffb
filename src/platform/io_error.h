// io_error.h: an input/output failure that no handler expects, carried up to main.
//
// Failures in platform, the layer's convention: a call whose failure the caller can answer
// returns it, with errno or the error number kept: a unique_fd that holds none, a bool, an
// empty std::optional, or a result that names the step (file_lock::failure, command_result).
// What nobody can answer is an io_error, thrown and carried up to the start-up of the program.
#pragma once

#include <stdexcept>
#include <string>

namespace amw {

// What sysexits.h calls EX_IOERR: the exit status of a run-time I/O error. Never the error
// number itself, which collides with sysexits' codes (errno 75 would read "try again").
inline constexpr int exit_io_error = 74;

// Thrown where a read, write, rename or flush fails that the program cannot answer itself.
// The program's start-up function turns it into the run-time error line on standard error
// and exits with exit_io_error.
class io_error : public std::runtime_error {
 public:
  io_error(std::string operation, std::string file, int error_number);

  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }
  int error_number() const { return error_number_; }

 private:
  std::string operation_;
  std::string file_;
  int error_number_;
};

// Throws io_error for the current errno.
[[noreturn]] void throw_io_error(const std::string& operation, const std::string& file);

}  // namespace amw
