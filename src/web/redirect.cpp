// redirect.cpp: the 303 response of a change.
#include "web/redirect.h"

namespace amw {

std::string page_location(std::string_view program_address, const page_after_change& page) {
  std::string location(program_address);
  if (!page.query.empty()) location.append("?").append(page.query);
  if (!page.fragment.empty()) location.append("#").append(page.fragment);
  return location;
}

}  // namespace amw
