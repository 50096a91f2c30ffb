// index_record_fuzzer.cpp: the reader of call index files and the heard-flag rewrite, fed
// hostile index files.
//
// The rewrite must keep every line but the seventh and eighth whole, write the flags as
// "0" or "1", and invert what a reader takes for the heard flag.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "machine/call_index.h"
#include "platform/io_error.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  const std::string path = data_dir() + "CALL0001.IDX";
  lay_out({{"CALL0001.IDX", std::string(reinterpret_cast<const char*>(data), size)}});
  try {
    std::optional<amw::call_record> before = amw::read_call_record(path);
    require(before.has_value(), "an index file that exists is read");
    require(before->call_number.size() <= 4, "a call number has at most four characters");
    std::vector<std::string> lines = amw::fuzz::whole_lines(path);
    require(amw::change_heard_flag(path), "an index file that exists is rewritten");
    std::vector<std::string> rewritten = amw::fuzz::whole_lines(path);
    require(rewritten.size() == std::max<size_t>(lines.size(), 8), "no line is lost or added");
    for (size_t i = 0; i < lines.size(); ++i)
      if (i != 6 && i != 7) require(rewritten[i] == lines[i], "other lines stay whole");
    require(rewritten[6] == "0" || rewritten[6] == "1", "the heard flag is 0 or 1");
    require(rewritten[7] == "0" || rewritten[7] == "1", "the kind is 0 or 1");
    std::optional<amw::call_record> after = amw::read_call_record(path);
    require(after && after->heard != before->heard, "the heard flag is inverted");
    require(after->voice == before->voice, "the kind of call stays");
  } catch (const amw::io_error&) {
    require(false, "no run-time error on a readable index file");
  }
  return 0;
}
