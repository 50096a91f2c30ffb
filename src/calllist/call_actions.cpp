// call_actions.cpp: status change, delete and its question, move into the trashcan, emptying it.
#include "calllist/call_actions.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "calllist/call_directory.h"
#include "calllist/call_index.h"
#include "calllist/playback.h"
#include "common/cross_site.h"
#include "common/file_helpers.h"
#include "common/html.h"
#include "common/page_frame.h"
#include "common/startup.h"
#include "common/text.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace amw {

namespace {

// The members of a call file set, in the order the delete and the move handle them.
constexpr std::string_view call_extensions[] = {".WAV", ".IDX", ".ALW", ".MP3"};

// The call's index record when this client may see it: nothing when the record cannot be
// read, or, under limited access, when it names another target.
std::optional<call_record> allowed_record(const client_access& access,
                                          const std::string& directory,
                                          std::string_view call_number) {
  std::optional<call_record> record =
      read_call_record(call_file_name(directory, call_number, ".IDX"));
  if (record && access.limited_access && record->target != access.allowed_target_text)
    return std::nullopt;
  return record;
}

bool acceptable(const request_context& context, std::string_view call_number,
                const std::string& directory) {
  return is_call_number(call_number) && call_allowed(context, directory, call_number);
}

// True when both names lead to the same file or directory, whatever their texts say.
bool same_entry(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.empty() ? "." : a.c_str(), &first) != 0) return false;
  if (::stat(b.empty() ? "." : b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// False when the file or directory cannot be opened or flushed.
[[nodiscard]] bool flush_to_disk(const std::string& path) {
  unique_fd opened = open_file(path.empty() ? "." : path, O_RDONLY);
  return opened && ::fsync(opened.get()) == 0;
}

// Within one file system a rename. Across file systems a copy that is flushed to disk, with
// its directory entry, before the source goes; a copy that fails removes what it wrote and
// leaves the source as it was.
bool move_file(const std::string& source, const std::string& destination) {
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems rename says EXDEV before it looks for the source: a missing member
  // must not cost the trashcan a file of the same name.
  if (!plain_file_exists(source)) return false;
  if (!copy_file(source, destination) || !flush_to_disk(destination) ||
      !flush_to_disk(std::string(directory_part(destination)))) {
    ::unlink(destination.c_str());
    return false;
  }
  ::unlink(source.c_str());  // a failure to delete is passed over, as for every delete
  return true;
}

// Moves one member under the name it has on disk. On the answering machine's file system a
// name that differs only in case was the same file, so such a member of an earlier move in
// the trashcan is replaced as well.
bool move_into_trashcan(const std::string& source, const std::string& destination) {
  std::string earlier = name_on_disk(destination);
  if (!move_file(source, destination)) return false;
  if (earlier != destination && !same_entry(earlier, destination)) ::unlink(earlier.c_str());
  return true;
}

std::string move_error_line(std::string_view name, std::string_view extension) {
  std::string line = " Error: Cant move ";
  line.append(name).append(" to trashcan");
  if (extension == ".MP3")
    line.append(". (When you have de-aktivated mp3 support is this not generaly a error !");
  return line;
}

// "CALL" + four digits + one of the call file extensions, in any case.
bool is_call_file(std::string_view name) {
  if (name.size() != 12 || strncasecmp(name.data(), "CALL", 4) != 0 ||
      !is_call_number(name.substr(4, 4)))
    return false;
  for (std::string_view extension : call_extensions)
    if (strncasecmp(name.data() + 8, extension.data(), extension.size()) == 0) return true;
  return false;
}

bool belongs_to_trashcan(std::string_view name) {
  return is_call_file(name) || wildcard_match("sortrule.sem.*", name);
}

void write_delete_question(request_context& context, const call_record& record) {
  const std::string& program = context.config.cgi_exe_name_amweb;
  const code_page& page = *context.config.machine_code_page;
  line_writer& out = context.response;
  out.line("<table border=1 align=center><tr><td><h2><br><b>&nbsp;Are you sure to delete the "
           "call ?&nbsp;</b></h2></td></tr></table>");
  out.line("<center><br><br><br>");
  // Written whole: an escaped value may be longer than the line limit, and a cut would
  // break an entity.
  out.whole_line("<h3>" + html_text(record.call_date, page) + " / " +
                 html_text(record.call_time, page) + " <br> " + html_text(record.caller, page) +
                 " <br> " + html_text(record.target, page));
  out.line("<p>");
  out.line("<a href=\"" + program + "?deletecall=" + url_arg(record.call_number) +
           "\">Yes</a> &nbsp;&nbsp;");
  out.line("<a href=\"" + program + "\">No</a>");
  out.line("</center>");
}

// The answer for a call that is gone, was refused or may not be shown to this client: it
// names no call at all.
void write_no_call_to_delete(request_context& context) {
  line_writer& out = context.response;
  out.line("<table border=1 align=center><tr><td><h2><br><b>&nbsp;This call cannot be "
           "shown.&nbsp;</b></h2></td></tr></table>");
  out.line("<center><br><br><br>");
  out.line("<a href=\"" + context.config.cgi_exe_name_amweb + "\">Back</a>");
  out.line("</center>");
}

}  // namespace

std::string call_number_argument(std::string_view after_key) {
  return after_key.empty() ? std::string() : std::string(after_key.substr(1, 4));
}

bool call_allowed(const request_context& context, const std::string& directory,
                  std::string_view call_number) {
  return !context.access.limited_access ||
         allowed_record(context.access, directory, call_number).has_value();
}

void change_status(request_context& context, std::string_view after_key) {
  std::string number = call_number_argument(after_key);
  context.log.write("Change Status " + number);
  if (refuse_cross_site(context, "change")) return;
  const std::string& directory = context.calls.directory;
  if (!acceptable(context, number, directory)) return;
  std::string path = call_file_name(directory, number, ".IDX");
  // A stale link to a call deleted meanwhile changes nothing; the list shows what is left,
  // and so it does for a record that cannot be opened: it shows the flag as it stands.
  if (plain_file_exists(path)) (void)change_heard_flag(path);
}

void ask_delete(request_context& context, std::string_view after_key) {
  std::string number = call_number_argument(after_key);
  context.log.write("Ask for deleting call: " + number + ".");
  std::optional<call_record> record;
  if (is_call_number(number))
    record = allowed_record(context.access, context.calls.directory, number);
  write_html_header(context.response);
  write_head(context, "AnsaMat-(Web)-Calls-List");
  context.response.line("<br><br><br>");
  if (record)
    write_delete_question(context, *record);
  else
    write_no_call_to_delete(context);
  end_program();
}

void delete_call(request_context& context, std::string_view after_key) {
  std::string number = call_number_argument(after_key);
  context.log.write("Deleting call (IDX,WAV,ALW,MP3): " + number + ".");
  if (refuse_cross_site(context, "deletecall")) return;
  const std::string& directory = context.calls.directory;
  if (!acceptable(context, number, directory)) return;
  // A member that is not there (a call without a recording) is nothing to delete.
  for (std::string_view extension : call_extensions)
    (void)erase_file(directory + "CALL" + number + std::string(extension));
  // What an encoder left when its request was killed outright belongs to the call too.
  ::unlink(mp3_work_file(directory, number).c_str());
}

void move_call(request_context& context, std::string_view after_key) {
  std::string number = call_number_argument(after_key);
  context.log.write("Move call (IDX,WAV,ALW,MP3) to trashcan: " + number + ".");
  if (refuse_cross_site(context, "move_call")) return;
  const web_config& settings = context.config;
  // Always from the data directory, also when the request comes in trashcan mode.
  if (!settings.trashcan_enabled || !acceptable(context, number, settings.ansamat_path)) return;
  for (std::string_view extension : call_extensions) {
    std::string source = call_file_name(settings.ansamat_path, number, extension);
    std::string name(name_part(source));
    if (!move_into_trashcan(source, settings.trashcan_path + name))
      context.log.write(move_error_line(name, extension));
  }
  // An unfinished MP3 of a killed request is not worth keeping: the trashcan's is made anew.
  ::unlink(mp3_work_file(settings.ansamat_path, number).c_str());
}

void empty_trashcan(request_context& context) {
  context.log.write("Delete all files in trashcan !");
  if (refuse_cross_site(context, "del_trash")) return;
  const web_config& settings = context.config;
  // Emptying deletes calls of every target: not for a client with limited access.
  if (!settings.trashcan_enabled || context.access.limited_access) return;
  if (same_entry(settings.trashcan_path, settings.ansamat_path)) {
    context.log.write(" Error: The trashcan is the data directory - nothing deleted");
    return;
  }
  const std::string& trashcan = settings.trashcan_path;
  for (std::string_view name : search_directory(trashcan + "*.*", entry_kind::ordinary_files))
    if (belongs_to_trashcan(name)) ::unlink((trashcan + std::string(name)).c_str());
}

}  // namespace amw
