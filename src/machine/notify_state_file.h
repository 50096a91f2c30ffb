// notify_state_file.h: the file in which amw_notify keeps which calls it has mailed.
//
// amw_notify writes it; the calls list reads its first lines to tell the owner when the
// new-message mail has been failing. It lives in the data directory, is replaced through the
// safe replacement (the previous version kept as the old file, the last good copy), and reads
// as damaged unless its first line is the header and its last line counts its call lines.
//
//   amw_notify state 2
//   failing 1798189440 sendmail exited 75        (only while hand-overs fail)
//   call sent 1798189440 0007\x1f25.12.2026\x1f09:00:00\x1fAnna M\x81ller\x1f48044
//                                       (the index file's time, the call's identity)
//   rate 1798189440 1798189441                  (the moments of the last minute's mails)
//   file 1835023 61 1798189440 123456789 9f3c0a1b2c3d4e5f CALL0007.IDX   (inode, size, mtime,
//                       identity hash: spares a re-read; sorted by name, read in any order)
//   end 1
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace amw {

inline constexpr std::string_view notify_state_name = "amw_notify.dat";
inline constexpr std::string_view notify_state_old_name = "amw_notify.old";
inline constexpr std::string_view notify_state_header = "amw_notify state 2";
// The version before, whose call lines hold no file time and an identity without the
// recording's size; read once and upgraded.
inline constexpr std::string_view notify_state_header_before_identities = "amw_notify state 1";
inline constexpr std::string_view notify_failing_key = "failing ";

// Hand-overs to sendmail failing since a moment, and the last one's reason.
struct handover_failure {
  std::time_t since = 0;
  std::string reason;  // "sendmail exited 75"
};

// "failing <seconds since the epoch> <reason>", the reason's control bytes made '?'.
std::string failing_line(const handover_failure& failure);

// The failure of a "failing" line; nothing for any other line.
std::optional<handover_failure> parse_failing_line(std::string_view line);

// The failure the state file of the data directory records; nothing when hand-overs work,
// or there is no state file.
std::optional<handover_failure> read_handover_failure(const std::string& data_directory);

// True when amw_notify cannot keep its state: the state file is there but not a regular file
// that can be read, or it is older by more than 10 minutes than the newest index file of the
// data directory that has settled (written more than 2 s before now). Nothing is said while
// there is no state file (amw_notify has not run yet).
[[nodiscard]] bool notify_state_unkept(const std::string& data_directory, std::time_t now);

inline constexpr std::string_view notify_state_unkept_notice =
    "New-message mail cannot keep its state";

// "New-message mail failing since 09:14: sendmail exited 75", with the date before the time
// when the failures began on another day than now.
std::string handover_failure_notice(const handover_failure& failure, std::time_t now);

}  // namespace amw
