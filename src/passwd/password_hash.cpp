// password_hash.cpp: libxcrypt's salt and hash, and what the login can accept.
#include "passwd/password_hash.h"

#include <crypt.h>
#include <string.h>

#include <memory>
#include <stdexcept>

namespace amw {

namespace {

// The login form's input field holds at most this many characters.
constexpr size_t longest_password = 60;

// UTF-8 continuation bytes do not begin a character of their own.
size_t character_count(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
  return count;
}

bool is_control(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

std::string password_problem(std::string_view password) {
  if (password.empty()) return "the password is empty";
  if (character_count(password) > longest_password)
    return "the password is longer than 60 characters, more than the login form takes";
  for (char c : password)
    if (is_control(c)) return "the password holds a control character, which the login refuses";
  return "";
}

std::string hash_password(std::string_view password) {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // No random bytes given: libxcrypt takes them from the system's own source.
  if (crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt) == nullptr)
    throw std::runtime_error(std::string("cannot make a salt: ") + strerror(errno));
  std::string phrase(password);
  auto work = std::make_unique<crypt_data>();
  const char* hashed = crypt_r(phrase.c_str(), salt, work.get());
  std::string result = hashed != nullptr && hashed[0] == '$' ? hashed : "";
  wipe(phrase);
  explicit_bzero(work.get(), sizeof *work);
  if (result.empty()) throw std::runtime_error("cannot hash the password");
  return result;
}

void wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace amw
