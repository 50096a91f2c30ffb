// cgi_environment.cpp: the variables of a request, by name.
#include "support/cgi_environment.h"

namespace amw::test {

std::vector<std::string> environment_list(const cgi_environment& environment) {
  std::string method = environment.method;
  if (method.empty()) method = environment.body.empty() ? "GET" : "POST";
  std::map<std::string, std::string> variables = {
      {"GATEWAY_INTERFACE", "CGI/1.1"},         {"REQUEST_METHOD", method},
      {"QUERY_STRING", environment.query},      {"REMOTE_ADDR", environment.remote_addr},
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"TZ", "UTC"},
  };
  if (!environment.data_dir.empty()) variables["ANSAMAT"] = environment.data_dir;
  // A body comes as a browser posts a form, unless the request names another media type.
  if (!environment.body.empty()) {
    variables["CONTENT_LENGTH"] = std::to_string(environment.body.size());
    variables["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
  }
  for (const auto& [name, value] : environment.variables) variables[name] = value;
  std::vector<std::string> list;
  for (const auto& [name, value] : variables)
    if (value != unset_value) list.push_back(name + "=" + value);
  return list;
}

}  // namespace amw::test
