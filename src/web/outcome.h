// outcome.h: what a handler says follows it. Only the dispatcher ends a request.
//
// A handler writes its own page and says so, or leaves the answer to the dispatcher: the
// program's main page, the redirect after an accepted change, a one-line answer (before the
// configuration is known), a refusal's line on a page with the menu bar (a refused value, a
// refused request), the login form, or the warning of a change that could not be
// made. A check (the session, the limited client) lets the rows below it go on.
//
// Failures in web: a handler never ends the program and never throws for a request it can
// answer. A refused value or request, a change that could not be made, a configuration that
// cannot be read: each is an outcome (or loaded_config's error page) that the dispatcher or
// the start-up answers. An io_error that reaches the start-up is the run-time error line.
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
    answer_line,
    refused,
    login_form,
    warning,
    text_line,
    next_rows
  };

  kind what = kind::page_written;
  std::string text;        // the answer's line, the login form's message, the warning's problem
  page_after_change page;  // after a change: where the browser is sent
  way_back back;           // the login form's: where the login then sends the browser

  static outcome page_written() { return {}; }
  static outcome main_page() { return {kind::main_page, {}, {}, {}}; }
  static outcome changed(page_after_change page = {}) {
    return {kind::changed, {}, std::move(page), {}};
  }
  // The line is written whole, as it is: escaped by whoever formed it.
  static outcome answer_line(std::string line) {
    return {kind::answer_line, std::move(line), {}, {}};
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

}  // namespace amw
