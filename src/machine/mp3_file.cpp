// mp3_file.cpp: the encoder run under the directory's MP3 lock, its file renamed in when done.
#include "machine/mp3_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "machine/call_index.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"
#include "store/temporary_file.h"

namespace amw {

namespace {

// The encoder's file becomes the MP3 file only complete and on disk, and only when it is
// still the regular file made for it.
bool finish_mp3(activity_log& log, temporary_file& work, const std::string& mp3) {
  const std::string& temporary = work.path();
  unique_fd written = open_regular_file(temporary, O_RDONLY | O_NOFOLLOW);
  struct stat info;
  if (!written || ::fstat(written.get(), &info) != 0 || info.st_size == 0) {
    log.write("Error - Encoder wrote no file " + std::string(name_part(temporary)));
    return false;
  }
  // A full disk or a rename refused is a file not made, as the encoder's failure is: the
  // recording is played or attached as WAV.
  int error = ::fsync(written.get()) == 0 ? 0 : errno;
  written.reset();
  if (error == 0 && !work.rename_to(mp3)) error = errno;
  if (error != 0) {
    log.write("Error - " + failure_text("finish", temporary, error));
    return false;
  }
  log.write("Creating finished, Play!");
  return true;
}

}  // namespace

std::string mp3_work_file(const std::string& directory, std::string_view call_number) {
  return directory + ".CALL" + std::string(call_number) + ".new.mp3";
}

mp3_made make_mp3_file(activity_log& log, const std::string& encoder, const std::string& directory,
                       const std::string& call_number, const command_streams& streams) {
  std::string mp3 = call_file_name(directory, call_number, ".mp3");
  // One lock for the directory's MP3 files: two requests for the same new MP3 make it once.
  // Without it (a read-only directory) the encoder cannot write there either, and says so.
  std::variant<file_lock, file_lock::failure> lock =
      file_lock::take(directory + ".mp3encoder.lock");
  if (plain_file_exists(mp3)) return mp3_made::ready;  // made by the maker we waited for
  log.write("MP3 do not exist - creating...");
  temporary_file work(mp3_work_file(directory, call_number));
  const std::string& temporary = work.path();
  // Made here, so that the encoder writes into a file of ours and not through a link planted
  // under the name; it gets the mode of the files the front end makes. From then on it is
  // held by its name, whatever the encoder does with it, and goes unless it becomes the MP3.
  if (!create_new_file(temporary)) {
    log.write("Error - " + failure_text("create", temporary, errno));
    return mp3_made::not_made;
  }
  work.adopt();
  std::string wave = call_file_name(directory, call_number, ".wav");
  // Only the recording itself goes to the encoder, never what a link in its place names.
  struct stat entry;
  if (::lstat(wave.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
    log.write("Error - No recording to encode: " + std::string(name_part(wave)));
    return mp3_made::not_made;
  }
  std::string command = encoder + " " + shell_quote(wave) + " " + shell_quote(temporary);
  log.flush();  // the encoder may take minutes
  command_result result = run_shell_command(command, streams);
  if (result.how == command_result::end::exited && result.exit_code == 0)
    return finish_mp3(log, work, mp3) ? mp3_made::ready : mp3_made::not_made;
  work.remove();
  switch (result.how) {
    case command_result::end::exited:
      log.write("Error - Encodertask result ExitCode: " + int_to_text(result.exit_code));
      return mp3_made::not_made;
    case command_result::end::abnormal:
    case command_result::end::timed_out:  // a shell command runs without a limit
      return mp3_made::ended_abnormally;
    case command_result::end::not_started:
      log.write("Error - Cannot start " + command_shell() + ": " +
                std::strerror(result.error_number));
      return mp3_made::not_made;
    case command_result::end::stopped:
      log.write("Error - Encodertask stopped: the request has ended.");
      return mp3_made::stopped;
  }
  return mp3_made::not_made;
}

}  // namespace amw
