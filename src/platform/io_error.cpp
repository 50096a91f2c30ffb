// io_error.cpp: the run-time I/O error value.
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>

namespace amw {

// Builds the error that carries a failed operation, its file and its error number; the base class
// composes the message before the members move the texts away.
io_error::io_error(std::string operation, std::string file, int error_number)
    : std::runtime_error(operation + " " + file + ": " + std::strerror(error_number)),
      operation_(std::move(operation)),
      file_(std::move(file)),
      error_number_(error_number) {}

void throw_io_error(const std::string& operation, const std::string& file) {
  // An errno of 0 becomes EIO, so the error never reads as success.
  throw io_error(operation, file, errno != 0 ? errno : EIO);
}

}  // namespace amw
