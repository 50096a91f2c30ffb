// config.h: the configuration as a request sees it: ansamatweb.cfg read (config/), the client
// decided, and the client-address rules of amw_limited.cfg.
//
// Every program loads it once at start-up, after the request context and before its
// dispatcher. The settings lines go to the log (config/config_file.h) in the name of the
// client, known only once trusted_proxy= is read.
#pragma once

#include <string>

#include "config/web_config.h"
#include "store/activity_log.h"
#include "web/client_access.h"
#include "web/request.h"

namespace amw {

// What loading came to: what the client may see, or why the configuration is unusable.
struct loaded_config {
  client_access access;
  // Empty when loaded; else the line of the one-line page the start-up answers, escaped and
  // cut already (a directory's name in it is the front end's own setting, but may be long).
  std::string error;
};

// Finds and reads ansamatweb.cfg into settings, decides who the client is (trusted_proxy=,
// client_address.h) and tells the log, reads amw_limited.cfg when the address rules are on,
// and returns what the client may see. Once the whole file is read, the log is told its
// directory (settings.amw_log_path, else the data directory) and gets each line read, unless
// amw_log_settings=no. A file that cannot be opened, or a missing data directory, is returned
// as the error.
[[nodiscard]] loaded_config load_web_config(web_config& settings, cgi_request& request,
                                            activity_log& log);

}  // namespace amw
