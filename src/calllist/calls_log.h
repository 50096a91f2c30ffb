// calls_log.h: the answering machine's calls log as a page, optionally filtered.
#pragma once

namespace amw {

void show_calls_log();  // "callslog"

}  // namespace amw
