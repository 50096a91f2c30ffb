// outcome.h: what a handler says follows it, and what the start-up answers before any handler
// runs. The dispatcher and the start-up answer them; a handler ends no request.
//
// A handler writes its own page and says so, or leaves the answer to the dispatcher: the
// program's main page, the redirect after an accepted change, a refusal's line on a page with
// the menu bar (a refused value, a refused request), the login form, the warning of a change
// that could not be made, or a plain-text line for a script. A check (the session, the limited
// client) lets the rows below it go on. Before the table runs, the start-up answers an
// early_answer: the one-line page of a configuration that cannot be used or of a program that
// cannot leave root, or the refusal of a request too long; it cannot ask for a main page.
//
// Failures in web: what a request can be told is an outcome or an early_answer, never a
// throw: a refused value or request, a change that could not be made (store's problem text,
// answered as a warning), a session that cannot be renewed, a configuration that cannot be
// used (loaded_config's error line). An io_error that reaches the start-up (standard output
// failing, a file that fails while it is read) is answered by no page: the start-up writes the
// run-time error line on standard error and exits with exit_io_error, and the browser keeps
// what was written before it. A program started as root that cannot become its directory's
// owner answers its line and exits with exit_no_permission.
#pragma once

#include <string>
#include <utility>

#include "web/redirect.h"
#include "web/way_back.h"

namespace amw {

struct [[nodiscard]] outcome {
  enum class kind {
    page_written,
    main_page,
    changed,
    refused,
    login_form,
    warning,
    text_line,
    next_rows
  };

  kind what = kind::page_written;
  std::string text;        // the refusal's line, the login form's message, the warning's problem
  page_after_change page;  // after a change: where the browser is sent
  way_back back;           // the login form's: where the login then sends the browser

  static outcome page_written() { return {}; }
  static outcome main_page() { return {kind::main_page, {}, {}, {}}; }
  static outcome changed(page_after_change page = {}) {
    return {kind::changed, {}, std::move(page), {}};
  }
  // A refusal after the configuration is loaded: its line (escaped already) on a page with
  // the menu bar.
  static outcome refused(std::string line) { return {kind::refused, std::move(line), {}, {}}; }
  static outcome login_form(std::string message = {}, way_back back = {}) {
    return {kind::login_form, std::move(message), {}, std::move(back)};
  }
  // The problem as plain text: logged as "Error - <problem> !" and shown escaped.
  static outcome warning(std::string problem) {
    return {kind::warning, std::move(problem), {}, {}};
  }
  // A plain-text answer of one line, for a script's request ("ok", or why not).
  static outcome text_line(std::string line) { return {kind::text_line, std::move(line), {}, {}}; }
  static outcome next_rows() { return {kind::next_rows, {}, {}, {}}; }

  bool goes_on() const { return what == kind::next_rows; }
};

// The start-up's answer, given before a program's table runs: it names no page of the program,
// so answering it needs none.
struct [[nodiscard]] early_answer {
  enum class kind { line, refused };

  kind what;
  std::string text;  // escaped by whoever formed it

  // A one-line page, the line written whole as it is.
  static early_answer line(std::string line) { return {kind::line, std::move(line)}; }
  // A refusal's line on a page with the menu bar.
  static early_answer refused(std::string line) { return {kind::refused, std::move(line)}; }
};

}  // namespace amw
