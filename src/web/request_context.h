// request_context.h: everything a handler works with during one request.
//
// The program's run_program makes one context per request and hands it to the dispatcher,
// which hands it to each handler. Nothing else about a request lives in process-wide state:
// the request and the configuration are read once and then only read; the response, the
// activity log, the access decision, the call directory and the response's head are the
// parts a handler changes; what follows the handler it returns as its outcome.
#pragma once

#include <string>

#include "config/web_config.h"
#include "store/activity_log.h"
#include "text/text.h"
#include "web/client_access.h"
#include "web/request.h"
#include "web/response_head.h"

namespace amw {

// Which directory the calls list program works on. While "trashcan.sem" exists in the data
// directory, every client sees and acts on the trashcan directory instead.
struct call_directory {
  std::string directory;  // the data directory, or the trashcan directory in trashcan mode
  bool trashcan_mode = false;
};

struct request_context {
  const cgi_request& request;
  const web_config& config;
  line_writer& response;
  activity_log& log;
  client_access access;
  call_directory calls;  // chosen by the calls list program; unused by the others
  // The input is a posted body, taken by a row that takes a POST (see dispatch.h).
  bool posted = false;
  // The head of the response, written once before the body (response_head.h).
  response_head head;
  // The program's name, as it was started ("ansamatweb", "amw_caller"...).
  std::string_view program;
};

}  // namespace amw
