// client_access.h: what a client may see, as the address rules and a login decide it.
#pragma once

#include <string>

namespace amw {

// Decided by the address rules when the configuration is loaded (config.h), and lifted by a
// login.
struct client_access {
  bool limit_for_ip = false;        // the address rules are in force
  bool limited_access = false;      // the client may see the calls list only
  std::string allowed_target_text;  // the one target it may see, "All", or empty

  // What a logged-in owner may do: everything.
  static client_access full() { return {false, false, "All"}; }
};

}  // namespace amw
