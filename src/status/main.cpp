// main.cpp: amw_status, the plain-text call counts and their JSON. No login: it only reads.
#include <string_view>

#include "common/startup.h"
#include "status/status_json.h"
#include "status/status_report.h"

namespace {

void answer_status_query(amw::request_context& context) {
  std::string_view query = context.request.query_string;
  if (query == "json" || query == "json&trashcan=yes")
    amw::write_status_json(context);
  else
    amw::write_status_report(context);
}

}  // namespace

int main() { return amw::run_program("amw_status", answer_status_query); }
