// watch_loop.h: amw_notify in the foreground: inotify on the data directory, a rescan every
// minute, SIGHUP to read the configuration again, SIGTERM or SIGINT to end.
#pragma once

#include "config/web_config.h"
#include "notify/notifier.h"
#include "notify/notify_settings.h"
#include "store/activity_log.h"

namespace amw {

// Checks at once, then whenever an index file changes, a waiting call is due, or a minute has
// passed. Returns the exit code once told to end.
[[nodiscard]] int watch_data_directory(web_config& config, notify_settings& settings,
                                       activity_log& log, notifier& calls);

}  // namespace amw
