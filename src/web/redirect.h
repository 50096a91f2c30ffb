// redirect.h: the answer to a request that changed something.
//
// A change answers "303 See Other" to the page it would have shown, so that the browser's
// address bar, reload and Back hold that page's address and never the change's. The
// address is the program's configured one (after a login, the one of the page the owner was on);
// the query and fragment say what the page shows or where it opens (a notice, a row).
#pragma once

#include <string>
#include <string_view>

namespace amw {

// What a handler reports after an accepted change: the query (without '?') and the
// fragment (without '#') of the page the browser is sent to; both empty for the page itself.
// The address is another program's configured one, where the login sends the browser back to
// a page of it; empty for the program's own.
struct page_after_change {
  std::string query;
  std::string fragment;
  std::string address{};
};

// The program's address with the query and fragment added where they are not empty.
std::string page_location(std::string_view program_address, const page_after_change& page);

}  // namespace amw
