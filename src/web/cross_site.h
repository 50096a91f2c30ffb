// cross_site.h: refusal of changing requests that another site made the browser send.
#pragma once

#include <string_view>

#include "web/request_context.h"

namespace amw {

// True when the request may have come from another site: Sec-Fetch-Site is anything but
// "same-origin" or "none"; Origin is "null" or names another scheme, host or port than this
// site (the request's Host, or a trusted proxy's X-Forwarded-Host); where a browser sends no
// Sec-Fetch-Site, the Referer names another host and port; or a POST's body is not
// application/x-www-form-urlencoded (in any case, parameters allowed). A request without any of
// these headers is not refused.
[[nodiscard]] bool is_cross_site_request(const cgi_request& request);

// For every request that changes something: when it is cross-site, logs
// "Refused cross-site request: " + action and returns true; the caller then changes
// nothing and shows the page it would have shown.
[[nodiscard]] bool refuse_cross_site(request_context& context, std::string_view action);

}  // namespace amw
