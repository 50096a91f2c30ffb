// login_form.h: the login page, apart from the session code that checks what it sends, so
// that a program without a login (amw_status answers every outcome through the dispatcher)
// links none of the hashing and starts without its set-up.
#pragma once

#include <string_view>

#include "web/request_context.h"
#include "web/way_back.h"

namespace amw {

// The key of the login form: the name of its first field.
inline constexpr std::string_view login_key = "name";

// What the login page says, below any message, while ansamatweb.cfg holds no password.
inline constexpr std::string_view no_password_notice =
    "No password is set yet: set one on the server, as root, with ansamatweb-passwd.";

// Writes the login page, with the message (when there is one) above the fields and the notice
// above while no password is set; after a posted login (a wrong password) the name field holds
// the name as it was sent. The cursor waits in the first empty field. The form carries the way
// back in hidden fields, so that the login returns to the page the owner was on.
void write_login_form(request_context& context, std::string_view message = {},
                      const way_back& back = {});

}  // namespace amw
