// notify_state_fuzzer.cpp: amw_notify's state file and a call's mail, fed hostile bytes.
//
// The input is a state file, read as the notifier reads it at start: any bytes give a state or
// a fall-back to the good copy beside it, never an abort; one of the version before is
// upgraded by the index file beside it. Its lines are also an index record
// whose fields go into a mail: the mail's header block must hold only the headers it writes,
// each on one line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "machine/call_index.h"
#include "machine/notify_state.h"
#include "notify/call_mail.h"
#include "notify/mail_handover.h"
#include "notify/state_upgrade.h"

namespace {

const std::string good_copy =
    "amw_notify state 2\r\ncall sent 1798189440 0001\x1f"
    "01.01.2027\x1f"
    "09:00:00\x1f"
    "Anna\x1f"
    "48044\r\nend 1\r\n";

std::string read_back(int descriptor) {
  std::string text;
  char block[4096];
  ssize_t count;
  ::lseek(descriptor, 0, SEEK_SET);
  while ((count = ::read(descriptor, block, sizeof block)) > 0) text.append(block, count);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace amw::fuzz;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  lay_out({{"amw_notify.dat", bytes}, {"amw_notify.old", good_copy}, {"CALL0001.IDX", bytes}});
  amw::loaded_state loaded = amw::load_notify_state(data_dir());
  require(loaded.origin != amw::state_origin::first_run, "a good copy is there to fall back to");
  if (loaded.origin == amw::state_origin::last_good_copy)
    require(loaded.state.calls().size() == 1, "the good copy is read whole");
  // A state of the version before takes the identities of the calls on disk, any index bytes.
  if (loaded.older_identities) {
    const size_t before = loaded.state.calls().size();
    const size_t taken = amw::take_older_identities(loaded.state, data_dir());
    require(taken <= 1 && loaded.state.calls().size() <= before, "one call on disk, one mark");
  }

  std::optional<amw::call_record> record = amw::read_call_record(data_dir() + "CALL0001.IDX");
  require(record.has_value(), "an index file that exists is read");
  amw::notify_settings settings;
  settings.mail_to = {"owner@example.org"};
  settings.mail_from = "amw@example.org";
  settings.link = "http://example.org/";
  amw::unique_fd mail = amw::new_mail_file();
  require(amw::write_call_mail(mail.get(), settings, *record, "identity", std::nullopt, "",
                               "<id@example.org>", {"", "", "", "note"}, 0),
          "a mail is written");
  const std::string text = read_back(mail.get());
  const std::string_view head = std::string_view(text).substr(0, text.find("\r\n\r\n"));
  size_t lines = 0;
  for (size_t at = 0; at <= head.size(); ++lines) {
    size_t end = std::min(head.find("\r\n", at), head.size());
    std::string_view line = head.substr(at, end - at);
    for (char c : line) require(c != '\r' && c != '\n' && c != '\0', "no stray line break");
    at = end + 2;
  }
  for (char c : head) require(static_cast<unsigned char>(c) < 0x80, "the header block is ASCII");
  return 0;
}
