// option_update.cpp: update_option, the replacement of ansamat.cfg with one option changed.
#include "configeditor/option_update.h"

#include <string>

#include "configeditor/config_file.h"
#include "configeditor/option_line.h"
#include "configeditor/options_page.h"
#include "store/file_update.h"
#include "text/text.h"
#include "web/cross_site.h"
#include "web/form_refusal.h"
#include "web/form_value.h"

namespace amw {

namespace {

constexpr std::string_view cannot_keep_old = "Cant rename (write) ansamat.cfg";

// The option as the browser sent it: name and value form-encoded in UTF-8, split at the
// first '=' (an '=' typed into the name arrives encoded). Both are decoded completely into
// the code page, so that a value such as 1,2 or a&b or c:\voice\ or Gr\u00fc\u00dfe is
// stored as typed and a name shown on the page matches its line again. The line must fit
// the 255 characters of a line of the file.
struct option_assignment {
  form_value name;
  form_value line;
};

option_assignment decode_assignment(const form_fields& query, std::string_view name,
                                    const code_page& page) {
  return {decode_form_value(name, page), decode_form_value(query.raw(), page)};
}

// Copies the file with every option line of the name replaced. A line is judged by the
// 255 characters the page shows of it; lines that stay are copied as their bytes. Returns the
// page's row of the first such line (rows count option lines, as the page does), 0 when none:
// the copy reads every line anyway, so the row needs no second read of the file. Only a line
// that begins with the name and '=' can be one to replace; the others are counted by the
// search that passes them.
int write_updated_copy(line_reader& current, line_writer& updated,
                       const option_assignment& assignment) {
  option_rows rows(assignment.name.text);
  current.read_stretches(
      rows.prefix(), [&](std::string_view stretch) { updated.raw_run(stretch); },
      [&](std::string_view line) {
        if (rows.names_the_option(line)) {
          updated.line(assignment.line.text);
        } else {
          updated.whole_line(line);
        }
        return true;
      },
      rows.tally());
  return rows.found();
}

// True when the name, as the form sent it, decodes to the name of an option line of the file.
bool is_option_name(const web_config& settings, std::string_view sent_name) {
  form_value name = decode_form_value(sent_name, *settings.machine_code_page);
  return name.fault == form_fault::none && holds_option(settings, name.text);
}

void log_update(request_context& context, const form_fields& query) {
  context.log.write(std::string("Updating configuration file: ").append(query.raw()));
}

// The change of an option that passed every check: the copy under the lock finds the lines of
// the name, so that the file is read once. A file that holds no such line is left as it was
// and the query answered as one whose name is no option, without a log line. Where the copy
// never ran to its end (no lock, no new file, a failed read), the file is searched to learn
// whether the update is one to log and tell.
outcome save_option(request_context& context, const form_fields& query,
                    const option_assignment& assignment) {
  const web_config& settings = context.config;
  int row = 0;  // the option's row on the page; 0: the copy found no line of the name
  update_result result =
      update_file({ansamat_cfg_name(settings), ansamat_cfg_new_name(settings),
                   ansamat_cfg_old_name(settings), cannot_open_ansamat_cfg, cannot_keep_old},
                  [&](line_reader& current, file_replacement& file) {
                    row = write_updated_copy(current, file.writer(), assignment);
                    if (row == 0) return false;
                    log_update(context, query);
                    return true;
                  });
  if (row == 0) {
    if (!result.failed() || !holds_option(settings, assignment.name.text))
      return outcome::main_page();
    log_update(context, query);
  }
  if (result.failed()) return outcome::warning(result.problem);
  // The page says "Saved" at the option's row: its number, never its text, is in the address.
  return outcome::changed(
      {std::string(saved_key) + std::to_string(row), "option" + std::to_string(row)});
}

}  // namespace

bool names_an_option(const request_context& context, const form_pair& field) {
  // A query of one field, as the options page sends it, keeps a name that decodes: whether the
  // file holds it is learnt by the update's copy, and a name it lacks is answered as the field
  // removed. Of several fields (typed by hand) those the file holds decide which row answers.
  if (context.request.query.pairs().size() == 1)
    return decode_form_value(field.encoded_name, *context.config.machine_code_page).fault ==
           form_fault::none;
  return is_option_name(context.config, field.encoded_name);
}

outcome update_option(request_context& context, const form_fields& query) {
  std::optional<std::string_view> name = query.option_line_name();
  if (!name) return outcome::main_page();
  option_assignment assignment = decode_assignment(query, *name, *context.config.machine_code_page);
  // A name that cannot be an option's (a link's stray field, a name typed by hand) changes
  // nothing.
  if (assignment.name.fault != form_fault::none) return outcome::main_page();
  if (query.mentions("_") && assignment.line.fault == form_fault::none &&
      !is_cross_site_request(context.request))
    return save_option(context, query, assignment);
  // A query that is refused or changes nothing is logged only when it names an option.
  if (!holds_option(context.config, assignment.name.text)) return outcome::main_page();
  log_update(context, query);
  if (!query.mentions("_")) return outcome::main_page();
  if (refuse_cross_site(context, "update_option")) return outcome::main_page();
  if (assignment.line.fault == form_fault::control_byte) {
    context.log.write("Error - Refused option with a control character !");
    return outcome::main_page();
  }
  // Told at the option's row, the field keeping what was typed; an option the page no longer
  // lists gets the refusal's page.
  int row = option_row_of(context.config, assignment.name.text);
  const std::string_view typed = std::string_view(query.raw()).substr(name->size() + 1);
  if (row == 0)
    return refuse_form_value(context, assignment.name.text, assignment.line.fault, typed);
  show_options_with(
      context, {row, refuse_field(context, assignment.name.text, typed, assignment.line.fault)});
  return outcome::page_written();
}

}  // namespace amw
