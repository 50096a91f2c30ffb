// cross_site.h: refusal of changing requests that another site made the browser send.
#pragma once

#include <string_view>

#include "common/request_context.h"

namespace amw {

// True when the browser says the request came from another site: Sec-Fetch-Site is
// "cross-site" or "same-site", or, where a browser sends no Sec-Fetch-Site, the Referer
// names another host and port than this site: Host, or a trusted proxy's X-Forwarded-Host.
// A request with neither header is not refused.
[[nodiscard]] bool is_cross_site_request(const cgi_request& request);

// For every request that changes something: when it is cross-site, logs
// "Refused cross-site request: " + action and returns true; the caller then changes
// nothing and shows the page it would have shown.
[[nodiscard]] bool refuse_cross_site(request_context& context, std::string_view action);

}  // namespace amw
