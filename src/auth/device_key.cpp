// device_key.cpp: reading the key, or making it once under its lock.
#include "auth/device_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <variant>

#include "platform/file_lock.h"
#include "platform/io_error.h"
#include "platform/random_bytes.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "store/temporary_file.h"
#include "text/text.h"

namespace amw {

namespace {

constexpr mode_t key_mode = 0600;

[[nodiscard]] std::optional<device_key_bytes> read_key(const std::string& name) {
  // One byte more than a key: a longer file is no key.
  std::string bytes = read_own_file_start(name, std::tuple_size_v<device_key_bytes> + 1);
  device_key_bytes key;
  if (bytes.size() != key.size()) return std::nullopt;
  std::copy_n(bytes.begin(), key.size(), key.begin());
  return key;
}

// A new key, written whole to a new file and renamed into place (never through a link).
[[nodiscard]] std::optional<device_key_bytes> make_key(const std::string& name) {
  device_key_bytes key;
  try {
    fill_random(key, "device key");
  } catch (const io_error&) {
    return std::nullopt;
  }
  std::string new_file = name + ".XXXXXX";
  unique_fd descriptor(::mkostemp(new_file.data(), O_CLOEXEC));
  if (!descriptor) return std::nullopt;
  temporary_file made(new_file);
  made.adopt();
  std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
  bool written = ::fchmod(descriptor.get(), key_mode) == 0 && write_all(descriptor.get(), bytes) &&
                 ::fsync(descriptor.get()) == 0;
  written = descriptor.close() && written;
  if (written && made.rename_to(name)) return key;
  return std::nullopt;
}

}  // namespace

std::optional<device_key_bytes> device_key(const std::string& state_dir) {
  const std::string name = state_dir + "amw_device.key";
  if (auto key = read_key(name)) return key;
  auto lock = file_lock::take(state_dir + ".amw_device.key.lock");
  if (auto* failure = std::get_if<file_lock::failure>(&lock)) {
    errno = failure->error_number;
    return std::nullopt;
  }
  // Another first login may have made it while this one waited.
  if (auto key = read_key(name)) return key;
  return make_key(name);
}

}  // namespace amw
