// call_directory.cpp: trashcan mode and its switch.
#include "calllist/call_directory.h"

#include <unistd.h>

#include "common/cross_site.h"
#include "common/file_helpers.h"

namespace amw {

namespace {
std::string trashcan_semaphore(const web_config& settings) {
  return settings.ansamat_path + "trashcan.sem";
}
}  // namespace

void choose_call_directory(request_context& context) {
  const web_config& settings = context.config;
  call_directory& calls = context.calls;
  calls.trashcan_mode = ::access(trashcan_semaphore(settings).c_str(), F_OK) == 0;
  calls.directory = calls.trashcan_mode ? settings.trashcan_path : settings.ansamat_path;
}

void switch_trashcan_mode(request_context& context) {
  context.log.write("De- Aktivating Trashcan-Mode.");
  if (refuse_cross_site(context, "trashcan")) return;
  const web_config& settings = context.config;
  call_directory& calls = context.calls;
  // The page that follows shows the mode the semaphore is then in, whatever that is.
  if (calls.trashcan_mode) {
    (void)erase_file(trashcan_semaphore(settings));
  } else {
    (void)touch_file(trashcan_semaphore(settings));
  }
  choose_call_directory(context);
  context.change.emplace();
}

}  // namespace amw
