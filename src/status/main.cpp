// main.cpp: amw_status, the plain-text call counts and their JSON, and its dispatcher. No
// login: it only reads. Any other query gets the plain-text head alone.
#include "status/status_json.h"
#include "status/status_report.h"
#include "web/dispatch.h"
#include "web/startup.h"

namespace {

using amw::key_match;
using amw::status_key;

// Any other query gets the program's main page: the plain-text head alone.
constexpr amw::dispatch_row status_rows[] = {
    {key_match::whole_query, status_key, amw::write_status_line},
    {key_match::name_begins, status_key, amw::write_status_count},
    {key_match::whole_query, amw::json_key, amw::write_status_json},
    {key_match::whole_query, amw::json_trashcan_query, amw::write_status_json},
};
static_assert(amw::rows_take_distinct_requests(status_rows));

void status_program(amw::request_context& context) {
  amw::dispatch(context, status_rows, amw::write_no_count, {});
}

}  // namespace

int main() { return amw::run_program("amw_status", status_program); }
