// table_fuzzer.cpp: the rule table splitter and the entry toggle, fed hostile tables.
//
// The first line of the input is split into every field count; the whole input is then a
// port table whose first entry line's key is toggled. The toggle must keep every other line
// byte for byte, keep the previous table as the old file, and switch only the flag field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ruletables/entry_toggle.h"
#include "ruletables/rule_table.h"
#include "text/html.h"
#include "text/text.h"

namespace {

std::string toggle_key;  // percent-encoded, as the list page's link sends it

void toggle(amw::request_context& context) {
  // What follows the toggle (a redirect or a warning) is no part of what is checked here.
  static_cast<void>(amw::toggle_entry(context, amw::port_table, amw::url_decode_fully(toggle_key)));
}

void check_split(std::string_view line) {
  using amw::fuzz::require;
  size_t separators = std::count(line.begin(), line.end(), '|');
  for (size_t n = 1; n <= 9; ++n) {
    std::vector<std::string> fields = amw::split_table_line(line, n);
    require(fields.size() == n, "a split gives n fields");
    if (separators >= n - 1) require(amw::join_table_fields(fields) == line, "join undoes split");
  }
  require(line.substr(0, line.find('|') == std::string_view::npos ? 0 : line.find('|')) ==
              amw::table_key(line),
          "the key is the text before the first '|'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  std::string table(reinterpret_cast<const char*>(data), size);
  check_split(std::string_view(table).substr(0, table.find_first_of("\r\n")));

  const std::string& d = data_dir();
  lay_out({{"ansamatweb.cfg", "amw_log_path=" + d + "\r\nansamat_path=" + d + "\r\n"},
           {"ansamat.prt", table}});
  std::vector<std::string> before = amw::fuzz::whole_lines(d + "ansamat.prt");
  std::string key;
  for (const std::string& line : before) {
    if (amw::kept_by_toggle(amw::cut_text(line))) continue;
    key = std::string(amw::table_key(amw::cut_text(line)));
    break;
  }
  toggle_key = amw::url_arg(key);
  set_environment({});
  require(run_request("fuzz_toggle", toggle) == 0, "a toggle of a readable table succeeds");

  std::vector<std::string> after = amw::fuzz::whole_lines(d + "ansamat.prt");
  require(after.size() == before.size(), "no line is lost or added");
  for (size_t i = 0; i < before.size(); ++i) {
    std::string_view seen = amw::cut_text(before[i]);
    if (amw::kept_by_toggle(seen) || amw::table_key(seen) != key) {
      require(after[i] == before[i], "other lines stay byte for byte");
    } else {
      std::vector<std::string> old_fields = amw::split_table_line(before[i], 9);
      std::vector<std::string> new_fields = amw::split_table_line(after[i], 9);
      for (size_t f = 0; f < 9; ++f)
        if (f != 6) require(new_fields[f] == old_fields[f], "only the flag field changes");
      require(amw::is_active(new_fields[6]) != amw::is_active(old_fields[6]), "the flag switches");
    }
  }
  std::ifstream old_file(d + "am-prt.old", std::ios::binary);
  std::string old_bytes((std::istreambuf_iterator<char>(old_file)),
                        std::istreambuf_iterator<char>());
  require(old_file.is_open() && old_bytes == table,
          "the old file is the previous table byte for byte");
  return 0;
}
