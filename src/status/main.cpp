// main.cpp: amw_status, the plain-text call counts. No login: it only reads.
#include "common/startup.h"
#include "status/status_report.h"

int main() { return amw::run_program("amw_status", amw::write_status_report); }
