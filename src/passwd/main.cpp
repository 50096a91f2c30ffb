// main.cpp: ansamatweb-passwd, which sets the password of the one login of ansamatweb.cfg.
//
//   ansamatweb-passwd [--stdin] [--config FILE]
//
// The password itself is never printed, logged or stored: only its crypt(3) hash is.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "passwd/config_password.h"
#include "passwd/password_hash.h"
#include "passwd/password_input.h"
#include "platform/io_error.h"

namespace {

// Gets a new password from the terminal or standard input, checks and hashes it, and stores the
// hash in the configuration file. main fills one arguments struct and hands it to set_password;
// refused input comes back as a problem text, other failures as exceptions caught in main, and
// both end in fail. The exit code is 0 for success or help, 1 for failure, 2 for misuse.
constexpr const char* program_name = "ansamatweb-passwd";

struct arguments {
  bool from_stdin = false;
  std::string config_file = AMW_CONFIG_FILE;
};

constexpr const char* usage =
    "usage: ansamatweb-passwd [--stdin] [--config FILE]\n"
    "Sets the password of the login in ansamatweb.cfg (default " AMW_CONFIG_FILE
    ").\n"
    "  --stdin        read the password from the first line of standard input\n"
    "  --config FILE  the configuration file to change\n";

enum class parsed { run, help, misuse };

parsed parse_arguments(int argc, char** argv, arguments& result) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--stdin") {
      result.from_stdin = true;
    } else if (argument == "--config" && i + 1 < argc) {
      // Taking the value here makes the loop skip it; a --config that comes last has none and
      // counts as misuse.
      result.config_file = argv[++i];
    } else {
      // The first unknown argument ends the parsing, so "--bad --help" is misuse, not help.
      return argument == "--help" ? parsed::help : parsed::misuse;
    }
  }
  return parsed::run;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
  return 1;
}

int set_password(const arguments& args) {
  amw::password_answer answer = args.from_stdin ? amw::read_from_stdin() : amw::ask_on_terminal();
  // Both readers have already wiped the password when they report a problem.
  if (!answer.problem.empty()) return fail(answer.problem);
  std::string problem = amw::password_problem(answer.password);
  if (!problem.empty()) {
    amw::wipe(answer.password);
    return fail(problem);
  }
  std::string hash = amw::hash_password(answer.password);
  // Storing needs only the hash, so the plain text goes before the file is touched.
  amw::wipe(answer.password);
  amw::store_password_hash(args.config_file, hash, AMW_PASSWD_LOCK_FILE);
  std::printf("%s: password set in %s\n", program_name, args.config_file.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  arguments args;
  switch (parse_arguments(argc, argv, args)) {
    case parsed::help:
      std::fputs(usage, stdout);
      return 0;
    case parsed::misuse:
      std::fputs(usage, stderr);
      return 2;
    case parsed::run:
      break;
  }
  try {
    return set_password(args);
  } catch (const amw::io_error& failure) {
    // io_error derives from runtime_error, so its handler has to stand first.
    return fail(failure.operation() + " " + failure.file() + ": " +
                std::strerror(failure.error_number()));
  } catch (const std::runtime_error& failure) {
    return fail(failure.what());
  }
}
