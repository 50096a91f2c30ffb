// paths.h: file names as the answering machine writes them, mapped onto Linux.
//
// The answering machine and its configuration speak of drive-less DOS paths: directory texts
// that end with a backslash, names compared without regard to case. Here a backslash in a
// configured path is read as '/', directory texts end with '/', and a name that does not
// exist as given is looked up in its directory without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// The separator that "add a backslash" adds on this platform.
inline constexpr char path_separator = '/';

// The configuration directory used when no other place holds ansamatweb.cfg.
inline constexpr std::string_view last_resort_config_dir = "/etc/ansamatweb/";

// A configured path with every '\' read as '/'.
std::string native_path(std::string_view configured);

// The directory of the running program's executable, ending with '/'; empty when unknown.
std::string program_directory();

// The directory part of a name, up to and including its last '/' (empty when it has none).
std::string_view directory_part(std::string_view name);

// The name part of a path: the text after its last '/'.
std::string_view name_part(std::string_view name);

// The name as it is on disk: the name itself when it exists, otherwise the one entry of its
// directory whose name matches without regard to case, otherwise the name unchanged.
std::string name_on_disk(std::string_view name);

}  // namespace amw
