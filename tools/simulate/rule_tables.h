// rule_tables.h: the machine's three rule tables and its own configuration file.
#pragma once

#include <string>
#include <vector>

#include "phone_book.h"

namespace amw::simulate {

// Each writer creates its file in dir and returns the number of entry lines written.
int write_caller_rules(const std::string& dir);                              // ansamat.nam
int write_port_table(const std::string& dir, const std::vector<port>& all);  // ansamat.prt
int write_remote_actions(const std::string& dir);                            // ansamat.act
// ansamat.cfg; returns the number of option lines.
int write_machine_config(const std::string& dir, const std::vector<port>& all);

// The names of the switched-on ports of dir's port table (field 2 of entry lines whose
// flag, field 7, is "1"); empty when the table is missing or has none.
std::vector<std::string> active_port_names(const std::string& dir);

}  // namespace amw::simulate
