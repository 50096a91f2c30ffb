// login_throttle.h: failed logins counted per device or address, and the wait they impose.
//
// After 5 failed logins within 15 minutes, logins are refused for 15 minutes without the
// password being checked; a correct login clears the count. A browser with a valid device
// cookie (device_cookie.h) counts against its device alone, so nobody else's failures lock
// the owner's devices out. Any other browser counts against its address; an IPv6 client by
// its /64 network, since one host may use any address of it. When the file already holds
// max_address_entries addresses, an address without an entry of its own counts against one
// shared budget (20 failures in 15 minutes) instead of pushing another address's count out:
// a flood of addresses only slows the flooders, and never wipes out a count.
//
// The counts are ours alone, in amw_logins.dat in the state directory, one line per key:
// "key|refused until|failure times", times in seconds since 1970, the failure times
// separated by ','. Keys are an address, "#" and a device id, or "*" for the shared budget.
// The file is read and replaced under its lock, which is held from the check of a login to
// its result (and the login's session token written), so that guesses sent side by side are
// counted one after the other.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_replacement.h"

namespace amw {

inline constexpr int throttle_failures = 5;
inline constexpr long throttle_window_seconds = 15 * 60;
inline constexpr long throttle_wait_seconds = 15 * 60;
inline constexpr int shared_budget_failures = 20;
inline constexpr size_t max_address_entries = 1000;
// Device entries belong to browsers that logged in before: only a login makes one.
inline constexpr size_t max_device_entries = 100;

// What failed logins are counted under: an IPv4 address as it is (also when written as an
// IPv4-mapped IPv6 address), an IPv6 address as its /64 network ("2001:db8:0:1::/64").
std::string throttle_key(std::string_view address);

class login_throttle {
 public:
  // Takes the lock of the state directory's count file and reads it. The device is the id a
  // valid device cookie proves; empty when the browser sent none, or none that holds.
  login_throttle(const std::string& state_dir, std::string_view address,
                 std::string_view device = {}, std::time_t now = std::time(nullptr));

  // How long the browser must still wait before a login is checked; 0 when it may try.
  long seconds_to_wait();

  // True when this browser's failures go to the shared budget: no device, no count of its
  // address, and the file full.
  bool counts_against_shared_budget() const;

  // What the count is kept under: the address key (throttle_key) without a device.
  const std::string& key() const { return key_; }

  // Counts a failed login, starting the wait at the fifth within the window (the twentieth
  // for the shared budget).
  void record_failure();
  // Forgets the failed logins of the device, or of the address.
  void record_success();

 private:
  struct entry {
    std::string key;
    std::time_t refused_until = 0;
    std::vector<std::time_t> failures;  // within the window, oldest first
  };

  void read_entries();
  std::vector<entry>::iterator entry_of(std::string_view key);
  // The entry of the key, made when missing, moved behind the others: the most recent.
  entry& entry_last(const std::string& key);
  void save();

  file_replacement file_;
  std::string key_;
  bool device_ = false;
  std::time_t now_;
  std::vector<entry> entries_;  // only those that still count, the least recent first
};

}  // namespace amw
