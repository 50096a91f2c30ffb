// exit_codes.h: amw_notify's exit statuses, from sysexits.h, and the one reading of an error
// number of its lock or state file as one of them.
//
// The service unit stops for good on 73, 77 and 78 (RestartPreventExitStatus=): a fault that
// a restart cannot mend. An error number is never an exit status itself: 75 read as errno
// would be EOVERFLOW, read as an exit status it says "try again".
#pragma once

#include "platform/io_error.h"  // exit_io_error, 74: any other failed read or write

namespace amw {

inline constexpr int exit_unavailable = 69;  // EX_UNAVAILABLE: the sample mail was refused
// EX_CANTCREAT: a read-only disk, a link or a directory
inline constexpr int exit_cannot_create = 73;
inline constexpr int exit_temporary = 75;  // EX_TEMPFAIL: tried again at the next run
inline constexpr int exit_config = 78;     // EX_CONFIG

// EACCES, EPERM: 77 (EX_NOPERM); ENOSPC, EDQUOT: 75; EROFS, or a link or a directory in
// place of the file (ELOOP, EISDIR, ENOTDIR): 73; any other: 74.
[[nodiscard]] int state_file_exit_code(int error_number);

}  // namespace amw
