// login_throttle.h: failed logins counted per address, and the wait they impose.
//
// After 5 failed logins from one address within 15 minutes, logins from it are refused for
// 15 minutes without the password being checked; a correct login clears its count. An IPv6
// client counts by its /64 network, since one host may use any address of it. The counts are
// ours alone, in amw_logins.dat in the data directory, one line per address:
// "key|refused until|failure times", times in seconds since 1970, the failure times
// separated by ','. The file is read and replaced under its lock, which is held from the
// check of a login to its result, so that guesses sent side by side are counted one after
// the other.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_replacement.h"

namespace amw {

inline constexpr int throttle_failures = 5;
inline constexpr long throttle_window_seconds = 15 * 60;
inline constexpr long throttle_wait_seconds = 15 * 60;

// What failed logins are counted under: an IPv4 address as it is (also when written as an
// IPv4-mapped IPv6 address), an IPv6 address as its /64 network ("2001:db8:0:1::/64").
std::string throttle_key(std::string_view address);

class login_throttle {
 public:
  // Takes the lock of the data directory's count file and reads it.
  login_throttle(const std::string& data_dir, std::string_view address,
                 std::time_t now = std::time(nullptr));

  // How long the address must still wait before a login is checked; 0 when it may try.
  long seconds_to_wait();

  // Counts a failed login, starting the wait at the fifth within the window.
  void record_failure();
  // Forgets the address's failed logins.
  void record_success();

 private:
  struct entry {
    std::string key;
    std::time_t refused_until = 0;
    std::vector<std::time_t> failures;  // within the window, oldest first
  };

  void read_entries();
  std::vector<entry>::iterator own_entry();
  // The address's entry, made when missing, moved behind the others: the last to go.
  entry& own_entry_last();
  void save();

  file_replacement file_;
  std::string key_;
  std::time_t now_;
  std::vector<entry> entries_;  // only those that still count, the least recent first
};

}  // namespace amw
