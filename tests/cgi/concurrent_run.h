// concurrent_run.h: many processes running a program at once while a reader polls a file.
#pragma once

#include <functional>
#include <string>

#include "cgi/cgi_run.h"

namespace amw::test {

struct concurrent_run {
  int writers = 8;  // processes
  int rounds = 10;  // requests each
  // The request of writer k in round i.
  std::function<cgi_call(int k, int i)> request;
  // True when a response is the page it should be.
  std::function<bool(const std::string& output)> page_ok;
  // The file that must never be absent or half written, and the test of a whole version.
  std::string watched_file;
  std::function<bool(const std::string& content)> is_whole;
};

struct concurrent_outcome {
  int reads = 0;
  int absent = 0;          // reads that found no file
  int partial = 0;         // reads that found a file that is_whole refused
  int failed_writers = 0;  // processes with a failed request or a wrong page
};

// Forks the writers, reads the watched file as fast as it can until all have ended.
concurrent_outcome run_while_reading(const concurrent_run& run);

}  // namespace amw::test
