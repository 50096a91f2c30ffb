// safe_open.h: opening files so that nothing planted in the data directory redirects a write.
//
// Whoever may write the data directory (the answering machine's account or group) could put
// a symbolic link where the front end writes, and make the web server's user overwrite what
// the link names; or a directory or FIFO where a file is read, and stop the program. Every
// file the front end writes is therefore opened without following a link, and every file it
// reads or writes must be a regular file. Reading through a link that the owner made (a
// table kept elsewhere) stays allowed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/unique_fd.h"

namespace amw {

// Files the front end creates: the owner and the group it shares with the answering machine,
// nobody else (the umask may take more away).
inline constexpr mode_t created_file_mode = 0660;

// Opens a file the front end writes (flags such as O_WRONLY | O_APPEND | O_CREAT) without
// following a link. Holds nothing, errno set, for a link (ELOOP), a directory (EISDIR) or
// another kind of entry (EINVAL; ENXIO for a FIFO that nobody reads); a FIFO never makes the
// open wait.
[[nodiscard]] unique_fd open_own_file(const std::string& path, int flags);

// Creates a new file for writing: whatever has the name (a link, a file a writer left when it
// died) is removed first, and the file is made with O_EXCL, so only a file made here is
// written. Holds nothing, errno set, when that fails (a directory of the name: EEXIST).
[[nodiscard]] unique_fd create_new_file(const std::string& path);

// Opens a file for reading (flags such as O_RDONLY, O_NOFOLLOW) when it is a regular file;
// a directory, FIFO or device reads as a file that cannot be opened (errno EISDIR or EINVAL),
// and a FIFO never makes the open wait.
[[nodiscard]] unique_fd open_regular_file(const std::string& path, int flags);
// The same, and what the check learnt of the file in info (its size at the open, its mode):
// a reader that has read that much in a short read knows it is at the end without asking
// again.
[[nodiscard]] unique_fd open_regular_file(const std::string& path, int flags, struct stat& info);

// The first bytes (at most limit) of a small file of ours: a regular file opened without
// following a link. Empty when it cannot be opened.
std::string read_own_file_start(const std::string& path, size_t limit);

}  // namespace amw
