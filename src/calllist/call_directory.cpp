// call_directory.cpp: trashcan mode and its switch.
#include "calllist/call_directory.h"

#include <unistd.h>

#include <cerrno>

#include "store/file_helpers.h"
#include "web/cross_site.h"
#include "web/failure_page.h"

namespace amw {

namespace {
std::string trashcan_semaphore(const web_config& settings) {
  return settings.ansamat_path + "trashcan.sem";
}
}  // namespace

void choose_call_directory(request_context& context) {
  const web_config& settings = context.config;
  call_directory& calls = context.calls;
  // A semaphore left from before the trashcan was switched off in the configuration names
  // no directory: the calls list shows the data directory (an empty trashcan directory would
  // be the current one).
  calls.trashcan_mode =
      settings.trashcan_enabled && ::access(trashcan_semaphore(settings).c_str(), F_OK) == 0;
  calls.directory = calls.trashcan_mode ? settings.trashcan_path : settings.ansamat_path;
}

outcome switch_trashcan_mode(request_context& context) {
  context.log.write("De- Aktivating Trashcan-Mode.");
  if (refuse_cross_site(context, "trashcan")) return outcome::main_page();
  const web_config& settings = context.config;
  if (!settings.trashcan_enabled)
    return outcome::warning("No trashcan configured: set trashcan_path= in ansamatweb.cfg");
  call_directory& calls = context.calls;
  // The page that follows shows the mode the semaphore is then in; a switch that could not
  // be made is told (a semaphore another request removed a moment ago is no failure).
  const std::string semaphore = trashcan_semaphore(settings);
  if (calls.trashcan_mode) {
    if (!erase_file(semaphore) && errno != ENOENT)
      return outcome::warning(failure_text("delete", semaphore, errno));
  } else if (!touch_file(semaphore)) {
    return outcome::warning(failure_text("create", semaphore, errno));
  }
  choose_call_directory(context);
  return outcome::changed();
}

}  // namespace amw
