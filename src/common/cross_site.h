// cross_site.h: refusal of changing requests that another site made the browser send.
#pragma once

#include <string_view>

namespace amw {

// True when the browser says the request came from another site: Sec-Fetch-Site is
// "cross-site" or "same-site", or, where a browser sends no Sec-Fetch-Site, the Referer
// names another host and port than Host. A request with neither header is not refused.
bool is_cross_site_request();

// For every request that changes something: when it is cross-site, logs
// "Refused cross-site request: " + action and returns true; the caller then changes
// nothing and shows the page it would have shown.
bool refuse_cross_site(std::string_view action);

}  // namespace amw
