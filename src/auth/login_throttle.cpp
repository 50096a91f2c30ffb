// login_throttle.cpp: the count file, its entries and the address keys.
#include "auth/login_throttle.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "text/text.h"

namespace amw {

namespace {

constexpr std::string_view shared_key = "*";
constexpr char device_key_mark = '#';

bool is_address_key(std::string_view key) {
  return !key.empty() && key != shared_key && key[0] != device_key_mark;
}

// An address the web server wrote in no form we know still gets a key that fits a line.
std::string key_characters_only(std::string_view address) {
  std::string key(cut_text(address));
  for (char& c : key) {
    // Anything else becomes '_', so a '|' cannot split the entry's line, and no address can pass
    // for "*" or for a device key that starts with '#'.
    bool fits = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                c == '.' || c == ':';
    if (!fits) c = '_';
  }
  return key;
}

bool parse_time(std::string_view text, std::time_t& value) {
  long long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole field must be one number: "", "12x" and "-5" are all refused.
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return false;
  value = static_cast<std::time_t>(number);
  return true;
}

std::string_view next_field(std::string_view& text, char separator) {
  size_t end = text.find(separator);
  std::string_view field = text.substr(0, end);
  // After the last field the text is left empty, which ends the loop over failure times in
  // read_entries.
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return field;
}

}  // namespace

std::string throttle_key(std::string_view address) {
  std::string text(cut_text(address.substr(0, address.find('%'))));  // without a zone
  in6_addr v6;
  // A plain IPv4 address also fails this parse and comes back unchanged, since digits and dots are
  // kept.
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return key_characters_only(address);
  char key[INET6_ADDRSTRLEN];
  if (IN6_IS_ADDR_V4MAPPED(&v6))
    return ::inet_ntop(AF_INET, v6.s6_addr + 12, key, sizeof key) ? key : text;
  // Each pair of bytes makes one group: 0x20 and 0x01 give 2001. The last eight bytes are left
  // out, so hosts of one /64 share a key.
  std::snprintf(key, sizeof key, "%x:%x:%x:%x::/64", v6.s6_addr[0] << 8 | v6.s6_addr[1],
                v6.s6_addr[2] << 8 | v6.s6_addr[3], v6.s6_addr[4] << 8 | v6.s6_addr[5],
                v6.s6_addr[6] << 8 | v6.s6_addr[7]);
  return key;
}

login_throttle::login_throttle(const std::string& state_dir, std::string_view address,
                               std::string_view device, std::time_t now)
    : file_(state_dir + "amw_logins.dat", state_dir + "amw_logins.new"),
      key_(device.empty() ? throttle_key(address) : device_key_mark + std::string(device)),
      device_(!device.empty()),
      now_(now) {
  // Needs now_ already set, since entries are judged against it while they are read.
  read_entries();
}

void login_throttle::read_entries() {
  line_reader in(file_.target(), line_reader::links::refuse);
  if (!in.is_open()) return;
  std::string line;
  while (in.next_whole_line(line)) {
    std::string_view rest = line;
    entry item{std::string(next_field(rest, '|')), 0, {}};
    // A damaged line is skipped here and is gone from the file after the next save.
    if (item.key.empty() || !parse_time(next_field(rest, '|'), item.refused_until)) continue;
    // A clock set back must not stretch the wait.
    item.refused_until = std::min<std::time_t>(item.refused_until, now_ + throttle_wait_seconds);
    while (!rest.empty()) {
      std::time_t failure;
      // A failure exactly 900 seconds old no longer counts; an unreadable time is dropped without
      // losing the others.
      if (parse_time(next_field(rest, ','), failure) && now_ - failure < throttle_window_seconds)
        item.failures.push_back(failure);
    }
    // Dropping spent entries frees their places under max_address_entries.
    if (item.refused_until > now_ || !item.failures.empty()) entries_.push_back(std::move(item));
  }
}

std::vector<login_throttle::entry>::iterator login_throttle::entry_of(std::string_view key) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [key](const entry& item) { return item.key == key; });
}

login_throttle::entry& login_throttle::entry_last(const std::string& key) {
  auto found = entry_of(key);
  // Moved out before the erase, which invalidates found. The returned reference holds only until
  // entries_ changes again.
  entry moved = found == entries_.end() ? entry{key, 0, {}} : std::move(*found);
  if (found != entries_.end()) entries_.erase(found);
  return entries_.emplace_back(std::move(moved));
}

bool login_throttle::counts_against_shared_budget() const {
  if (device_) return false;
  size_t addresses = 0;
  for (const entry& item : entries_) {
    // An address that already has an entry keeps its own count even when the file is full.
    if (item.key == key_) return false;
    if (is_address_key(item.key)) ++addresses;
  }
  return addresses >= max_address_entries;
}

long login_throttle::seconds_to_wait() {
  auto counted = entry_of(counts_against_shared_budget() ? shared_key : std::string_view(key_));
  if (counted == entries_.end() || counted->refused_until <= now_) return 0;
  return static_cast<long>(counted->refused_until - now_);
}

void login_throttle::record_failure() {
  // Asked before entry_last, which may add an entry for key_ and so change the answer.
  bool shared = counts_against_shared_budget();
  entry& counted = entry_last(shared ? std::string(shared_key) : key_);
  counted.failures.push_back(now_);
  // With failures at 0, 60, 120, 180 and 240 seconds, the fifth sets refused_until to 240 + 900 =
  // 1140. The entry then outlives its cleared failures because the wait is still ahead.
  if (counted.failures.size() >=
      static_cast<size_t>(shared ? shared_budget_failures : throttle_failures)) {
    counted.refused_until = now_ + throttle_wait_seconds;
    counted.failures.clear();  // the count starts afresh when the wait is over
  }
  save();
}

void login_throttle::record_success() {
  // Only the browser's own entry goes; the shared budget stays as it is, and without an entry the
  // file is not rewritten.
  auto mine = entry_of(key_);
  if (mine == entries_.end()) return;
  entries_.erase(mine);
  save();
}

void login_throttle::save() {
  // Addresses are added only while there is room; devices, the owner's own, beyond it, and
  // the least recent device goes when there are too many.
  size_t devices = std::count_if(entries_.begin(), entries_.end(),
                                 [](const entry& item) { return item.key[0] == device_key_mark; });
  // entry_last puts the latest failure at the back, so erasing from the front removes the least
  // recent devices first: with 101 devices, one goes. Addresses are stepped over and keep their
  // order.
  for (auto item = entries_.begin(); devices > max_device_entries && item != entries_.end();) {
    if (item->key[0] != device_key_mark) {
      ++item;
      continue;
    }
    item = entries_.erase(item);
    --devices;
  }
  line_writer& out = file_.writer();
  for (const entry& item : entries_) {
    std::string line = item.key + "|" + std::to_string(item.refused_until) + "|";
    for (size_t i = 0; i < item.failures.size(); ++i)
      line.append(i == 0 ? "" : ",").append(std::to_string(item.failures[i]));
    out.whole_line(line);
  }
  static_cast<void>(file_.commit());  // without an old file to keep, commit fails only by throwing
}

}  // namespace amw
