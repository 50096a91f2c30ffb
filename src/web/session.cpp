// session.cpp: the session check, the login and the logout page.
#include "web/session.h"

#include <crypt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "auth/device_cookie.h"
#include "auth/device_key.h"
#include "auth/digest.h"
#include "auth/login_throttle.h"
#include "auth/session_cookie.h"
#include "auth/session_token.h"
#include "auth/session_tokens.h"
#include "platform/paths.h"
#include "store/file_helpers.h"
#include "text/text.h"
#include "web/cross_site.h"
#include "web/failure_page.h"
#include "web/form_value.h"
#include "web/page_frame.h"

namespace amw {

namespace {

// The configured password is either a crypt(3) hash (it begins with '$') or plain text.
bool password_matches(std::string_view typed, const std::string& configured) {
  if (configured.starts_with("$")) {
    crypt_data work{};
    std::string candidate(typed);
    const char* hashed = crypt_r(candidate.c_str(), configured.c_str(), &work);
    return hashed != nullptr && hashed[0] != '*' && equal_in_constant_time(hashed, configured);
  }
  return equal_in_constant_time(typed, configured);
}

// free_access_for_ip admits the address it equals, or, when it ends with '.' or ':', every
// address that begins with it ("10.0.0." admits 10.0.0.15, "10.0.0.1" does not admit
// 110.0.0.15).
bool address_admitted_freely(std::string_view address, std::string_view admitted) {
  if (admitted.empty()) return false;
  if (address == admitted) return true;
  char last = admitted.back();
  return (last == '.' || last == ':') && address.starts_with(admitted);
}

// A wait in whole minutes, rounded up: "1 minute", "15 minutes".
std::string minutes_text(long seconds) {
  long minutes = (seconds + 59) / 60;
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

constexpr std::string_view session_ended = "Your session has ended; please log in again.";
constexpr std::string_view change_not_saved =
    "Not saved: your session had ended. Log in and send it again.";

// The login form for a request that no session admits, carrying the way back to the page it
// asked for; a change it asked for is not made, and the form says so. A cookie the browser
// still holds admits nothing any more: it is removed, so the message shows once.
outcome ask_for_login(request_context& context, const form_fields& input,
                      std::string_view message) {
  if (!context.request.session_cookie.empty())
    context.head.cookies.push_back(session_cookie_removal_line(context.request.https));
  way_back back = way_back_for(context.program, input, context.request.request_method == "POST");
  if (back.change_dropped) message = change_not_saved;
  return outcome::login_form(std::string(message), std::move(back));
}

// The login's form up to the '=' after the name: the password is never logged.
void log_account_data(request_context& context, const form_fields& form) {
  const std::string& query = form.raw();
  size_t first_equals = query.find('=');
  size_t second_equals = query.find('=', first_equals + 1);
  context.log.write("Check Account Data: " + (second_equals == std::string::npos
                                                  ? query
                                                  : query.substr(0, second_equals + 1)));
}

// The form sends "name=<name>&password=<password>".
bool account_matches(const web_config& settings, const form_fields& form) {
  std::string_view name = form.value("name");
  std::string_view password = form.value("password");
  // An account without a password is no account: it must not admit an empty login.
  bool valid = !settings.amw_user.empty() && !settings.amw_password.empty() &&
               !has_control_byte(name) && !has_control_byte(password);
  bool name_ok = equal_in_constant_time(name, settings.amw_user);
  bool password_ok = password_matches(password, settings.amw_password);
  return valid && name_ok && password_ok;
}

}  // namespace

std::string session_token_name(const request_context& context) {
  return session_token_name(context.config.ansamat_path,
                            token_address_name(context.request.remote_addr),
                            context.request.session_cookie);
}

outcome check_session(request_context& context, const form_fields& input) {
  const client_access& access = context.access;
  // A client that a trusted proxy did not name is the proxy's own address: never admitted
  // by it.
  if (context.request.client_identified &&
      address_admitted_freely(context.request.remote_addr, context.config.free_access_for_ip)) {
    if (!access.allowed_target_text.empty() || !access.limit_for_ip) return outcome::next_rows();
  }
  const std::string& cookie = context.request.session_cookie;
  std::string token = session_token_name(context);
  if (!file_readable(token)) {
    context.log.write("No Token exist - force login !");
    return ask_for_login(context, input, cookie.empty() ? "" : session_ended);
  }
  if (file_older_than(token, context.config.session_timeout.count())) {
    context.log.write("Tokentimout - force login again !");
    // An expired token that cannot be removed asks for the login all the same.
    static_cast<void>(erase_file(token));
    return ask_for_login(context, input, session_ended);
  }
  // The token stays: a cookie that only shares its name's digits is not its browser's.
  if (!session_token_admits(token, cookie)) {
    context.log.write("Session of another browser - force login !");
    return ask_for_login(context, input, cookie.empty() ? "" : session_ended);
  }
  context.log.write("Refresh token for ip !");
  // A session that cannot be renewed is not renewed: that is told, not passed over.
  if (!renew_session_token(token)) return outcome::warning(failure_text("renew", token, errno));
  return outcome::next_rows();
}

namespace {

// What a device cookie proves: the id of a device that logged in before, or nothing.
struct device_check {
  std::optional<std::string> id;
  std::string_view told;  // how the log tells it
};

device_check check_device_cookie(const request_context& context) {
  const std::string& cookie = context.request.device_cookie;
  if (cookie.empty()) return {std::nullopt, "no device cookie"};
  std::optional<device_key_bytes> key = device_key(context.config.amw_state_path);
  std::optional<std::string> id;
  if (key) id = verified_device(cookie, context.config.amw_user, *key);
  return {id, id ? "valid device cookie" : "device cookie not valid"};
}

// A login refused for the failures before it: the form says until when, the log whose
// failures they were.
outcome refuse_waiting_login(request_context& context, const login_throttle& throttle,
                             const device_check& device, long wait, way_back back) {
  std::string minutes = minutes_text(wait);
  bool shared = throttle.counts_against_shared_budget();
  std::string whose = device.id ? "this device" : shared ? "new addresses" : throttle.key();
  context.log.write("Login refused: too many failed logins from " + whose + ", " +
                    std::string(device.told) + ", " + minutes + " to wait !");
  if (shared)
    return outcome::login_form("Too many failed logins from new addresses; please try again in " +
                                   minutes + ", or from a device that logged in before.",
                               std::move(back));
  return outcome::login_form("Too many failed logins; please try again in " + minutes + ".",
                             std::move(back));
}

// The device cookie for a browser that logged in: the same device when it had a valid
// cookie, a new one otherwise, valid for a year from now. Without a key (a state directory
// that cannot be written) there is none, and the login goes on.
void hand_out_device_cookie(request_context& context, const device_check& device) {
  std::optional<device_key_bytes> key = device_key(context.config.amw_state_path);
  if (!key) {
    context.log.write(
        "Error - " +
        failure_text("create", context.config.amw_state_path + "amw_device.key", errno) + " !");
    return;
  }
  std::string value = signed_device_cookie(device.id ? *device.id : new_device_id(),
                                           std::time(nullptr) + device_cookie_lifetime_seconds,
                                           context.config.amw_user, *key);
  context.head.cookies.push_back(device_cookie_line(value, context.request.https));
}

// The login under the failed-login count, whose lock is held until the session's token is
// written: a refused or wrong login is answered with the form, which keeps the way back; a
// correct one clears the count, writes the browser's token, sets its cookies and sends the
// browser on to the page the form carries the way back to.
outcome log_in_counted(request_context& context, const form_fields& form) {
  device_check device = check_device_cookie(context);
  login_throttle throttle(context.config.amw_state_path, context.request.remote_addr,
                          device.id.value_or(""));
  way_back back = way_back_sent(form);
  if (long wait = throttle.seconds_to_wait(); wait > 0)
    return refuse_waiting_login(context, throttle, device, wait, std::move(back));
  if (!account_matches(context.config, form)) {
    throttle.record_failure();
    context.log.write("Wrong name or password !");
    return outcome::login_form("Wrong name or password.", std::move(back));
  }
  // A count that cannot be cleared (a full disk) keeps an owner who knows the password out no
  // longer than its window: the login goes on.
  try {
    throttle.record_success();
  } catch (const io_error& failure) {
    context.log.write("Error - " + failure_text(failure) + " !");
  }
  std::string secret = new_session_secret();
  // Without a token the next page would ask for the login again without a word: the login
  // has not succeeded, and says why.
  const std::string address_name = token_address_name(context.request.remote_addr);
  if (!add_session_token(context.config.ansamat_path, address_name, secret,
                         context.config.session_timeout.count()))
    return outcome::warning(failure_text(
        "create", session_token_name(context.config.ansamat_path, address_name, secret), errno));
  context.log.write("User login !");
  context.head.cookies.push_back(session_cookie_line(secret, context.request.https));
  hand_out_device_cookie(context, device);
  context.access = client_access::full();
  // Redirect after the POST: a reload of the page that follows sends no password again.
  return outcome::changed(page_after_login(context.config, back));
}

}  // namespace

outcome login(request_context& context, const form_fields& form) {
  if (!context.posted) {
    context.log.write("Login refused: not sent by POST !");
    return outcome::login_form();
  }
  // Another site's page must not spend the owner's tries: refused unchecked, counted nowhere.
  if (refuse_cross_site(context, "login")) return outcome::login_form();
  log_account_data(context, form);
  // No login is checked without its count: a count file that cannot be locked or replaced
  // (a read-only directory) is told.
  try {
    return log_in_counted(context, form);
  } catch (const io_error& failure) {
    return outcome::warning(failure_text(failure));
  }
}

void write_logout_page(request_context& context) {
  line_writer& out = context.response;
  context.log.write("Logout forced !");
  // Only the browser the session belongs to ends it: a request without the session's cookie (a
  // link on another site, which the browser sends without it) changes nothing, and leaves the
  // cookie as well. A token that stays behind expires with its timeout.
  const std::string token = session_token_name(context);
  const bool own_session = session_token_admits(token, context.request.session_cookie);
  if (own_session)
    context.head.cookies.push_back(session_cookie_removal_line(context.request.https));
  write_html_header(context);
  out.line("<head>");
  write_viewport(out);
  out.line(" <title>AnsaMatWeb - Logout</title>");
  out.line(" <link rel=stylesheet type=\"text/css\" href=\"/amw.css\">");
  out.line(" <script language=\"JavaScript\">");
  out.line("  function change() { parent.location.replace('" + context.config.logout_link + "') }");
  out.line("  window.setTimeout(\"change()\",2000);");
  out.line(" </script>");
  out.line("</head><body>");
  write_banner(out);
  write_menu_bar(context);
  write_main_start(out, {});
  write_paragraph(out);
  out.line("<br><br><center><h1>Thanks for using AnsaMatWeb</h1></center>");
  write_page_end(out);
  if (own_session) static_cast<void>(erase_file(token));
}

outcome refuse_limited_client(request_context& context) {
  if (!context.access.limited_access) return outcome::next_rows();
  context.log.write("Access refused: limited client.");
  write_page_top(context, "AnsaMatWeb - Access denied", "Access denied");
  context.response.line("<p><center><b>This page is not available from your address.</b></center>");
  write_page_end(context.response, "</BODY></HTML>");
  return outcome::page_written();
}

}  // namespace amw
