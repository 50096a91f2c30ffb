// calls_log.cpp: the calls log page (being written).
#include "calllist/calls_log.h"

namespace amw {
void show_calls_log() {}
}  // namespace amw
