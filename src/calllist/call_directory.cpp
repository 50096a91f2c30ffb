// call_directory.cpp: trashcan mode and its switch.
#include "calllist/call_directory.h"

#include <unistd.h>

#include "common/activity_log.h"
#include "common/config.h"
#include "common/cross_site.h"
#include "common/file_helpers.h"
#include "common/request.h"

namespace amw {

namespace {
std::string trashcan_semaphore() { return config().ansamat_path + "trashcan.sem"; }
}  // namespace

call_directory_state& call_directory() {
  static call_directory_state state;
  return state;
}

void choose_call_directory() {
  call_directory_state& state = call_directory();
  state.trashcan_mode = ::access(trashcan_semaphore().c_str(), F_OK) == 0;
  state.directory = state.trashcan_mode ? config().trashcan_path : config().ansamat_path;
}

void switch_trashcan_mode() {
  log_activity("De- Aktivating Trashcan-Mode.");
  if (refuse_cross_site("trashcan")) return;
  call_directory_state& state = call_directory();
  if (state.trashcan_mode) {
    erase_file(trashcan_semaphore());
    state.trashcan_mode = false;
    state.directory = config().ansamat_path;
  } else {
    touch_file(trashcan_semaphore());
    state.trashcan_mode = true;
    state.directory = config().trashcan_path;
  }
}

}  // namespace amw
