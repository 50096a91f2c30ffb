// exit_codes.cpp: an error number of the lock or the state file read as an exit status.
#include "notify/exit_codes.h"

#include <cerrno>

#include "platform/privileges.h"

namespace amw {

int state_file_exit_code(int error_number) {
  if (lacks_rights(error_number)) return exit_no_permission;
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
      return exit_temporary;
    case EROFS:
    case ELOOP:
    case EISDIR:
    case ENOTDIR:
      return exit_cannot_create;
    default:
      return exit_io_error;
  }
}

}  // namespace amw
