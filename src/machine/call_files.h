// call_files.h: the file set of one call, and moving it between the data directory and the
// trashcan.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// The members of a call file set, in the order the delete, the move and the restore handle
// them.
inline constexpr std::string_view call_extensions[] = {".WAV", ".IDX", ".ALW", ".MP3"};

// "CALL" + four digits + one of the call file extensions, in any case.
[[nodiscard]] bool is_call_file(std::string_view name);

// Any entry of the directory named after the call ("CALLnnnn.*"), in any case: on the
// answering machine's file system a member moved there would replace it.
[[nodiscard]] bool holds_call(const std::string& directory, std::string_view call_number);

// True when both names lead to the same file or directory, whatever their texts say.
[[nodiscard]] bool same_entry(const std::string& a, const std::string& b);

// What a move does about a file that already has the destination's name.
enum class existing_file { replace, keep };

// Within one file system a rename. Across file systems a copy that is flushed to disk, with
// its directory entry, before the source goes; a copy that fails removes what it wrote and
// leaves the source as it was. With existing_file::keep a destination that exists fails the
// move and stays as it is.
[[nodiscard]] bool move_file(const std::string& source, const std::string& destination,
                             existing_file existing);

}  // namespace amw
