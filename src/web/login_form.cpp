// login_form.cpp: the login page.
#include "web/login_form.h"

#include <string>

#include "web/form_fields.h"
#include "web/form_value.h"
#include "web/page_frame.h"

namespace amw {

void write_login_form(request_context& context, std::string_view message, const way_back& back) {
  line_writer& out = context.response;
  write_html_header(context);
  write_head(context, "AnsaMatWeb - Security Check");
  write_banner(out);
  write_main_start(out, {});
  out.line("<p><h1>Authorization required !</h1><br>");
  out.line("<center><b>Please insert your name and password.</b><p>");
  if (!message.empty())
    out.line(std::string("<font color=red><b>").append(message).append("</b></font><p>"));
  // Without a password nobody can log in: the owner who tries learns why and what to do.
  if (context.config.amw_password.empty())
    out.line(std::string("<b>").append(no_password_notice).append("</b><p>"));
  // Posted, so the password stays out of server logs and browser history.
  out.line("<form action=\"" + context.config.cgi_exe_name_amweb +
           "\" method=post accept-charset=\"utf-8\">");
  out.line("<table>");
  // Password managers fill the fields by their autocomplete names.
  const std::string name =
      context.posted ? typed_text_attr(context.request.body.encoded(login_key)) : std::string();
  out.whole_line(
      " <tr><td> <label for=\"name\">Name:</label> </td><td> <input id=\"name\" name=\"name\" "
      "size=20 maxlength=60 autocomplete=\"username\"" +
      (name.empty() ? std::string(" autofocus") : " value=\"" + name + "\"") + "> </td></tr>");
  out.line(std::string(" <tr><td> <label for=\"password\">Password:</label> </td><td> <input "
                       "id=\"password\" type=password name=\"password\" maxlength=60 size=20 "
                       "autocomplete=\"current-password\"") +
           (name.empty() ? "" : " autofocus") + "> </td></tr>");
  out.line("</table>");
  write_way_back_fields(out, back);
  out.line(" <p><input type=submit value=\"Ok\">");
  out.line("</form></center>");
  write_page_end(out, "</BODY></HTML>");
}

}  // namespace amw
