// config.cpp: loading ansamatweb.cfg for a request, and the address rules of amw_limited.cfg.
#include "web/config.h"

#include <optional>
#include <string_view>

#include "config/config_file.h"
#include "store/file_helpers.h"
#include "text/text.h"
#include "web/client_address.h"

namespace amw {

namespace {

// The address rules of amw_limited.cfg for this client: the first line for its address.
loaded_config read_address_rules(const std::string& config_dir, const cgi_request& request) {
  loaded_config loaded{{.limit_for_ip = true, .limited_access = true, .allowed_target_text = {}},
                       {}};
  client_access& access = loaded.access;
  line_reader rules(config_dir + "amw_limited.cfg");
  if (!rules.is_open()) return {{}, "amw_limited.cfg not found"};
  std::string line;
  while (rules.next_line(line)) {
    if (is_comment_line(line)) continue;
    size_t bar = line.find('|');
    std::string_view rule_address =
        bar == std::string::npos ? std::string_view() : std::string_view(line).substr(0, bar);
    // A client that a trusted proxy did not name has no address of its own to match.
    if (!request.client_identified || rule_address != request.remote_addr) continue;
    std::string_view targets = std::string_view(line).substr(bar + 1);
    if (!targets.empty() && targets[0] == '*') {
      access.limited_access = false;
      access.allowed_target_text = "All";
    } else {
      access.allowed_target_text = std::string(targets);
    }
    break;
  }
  return loaded;
}

void log_echoes(activity_log& log, std::string_view echoes) {
  for (size_t start = 0, end; start < echoes.size(); start = end + 1) {
    end = echoes.find('\n', start);
    log.write(echoes.substr(start, end - start));
  }
}

}  // namespace

loaded_config load_web_config(web_config& settings, cgi_request& request, activity_log& log) {
  config_file_read found;
  // The lines that echo the settings wait for the end of the file: amw_log_settings= may
  // stand anywhere in it, and the log directory is known only then.
  if (!read_config_file(settings, found, settings_lines::echoed)) {
    // ANSAMAT names where the file is looked for: a directory that is not there is the fault.
    std::optional<std::string> missing;
    if (!settings.ansamat_path.empty())
      missing = missing_data_directory(settings.ansamat_path, found);
    return {{}, missing.value_or(std::string(no_config_file))};
  }
  // Who the client is, known only now that trusted_proxy= is read: the log names it in every
  // line of the request, the settings echo below included.
  decide_client_address(request, settings.trusted_proxy);
  log.set_client_address(request.remote_addr);

  // Every file name would be relative to wherever the web server started us, the log's too.
  if (!settings.ansamat_path.empty()) {
    if (settings.amw_log_path.empty()) settings.amw_log_path = settings.ansamat_path;
    log.set_directory(settings.amw_log_path);
  }
  if (settings.amw_log_settings) log_echoes(log, found.echoes);
  if (settings.ansamat_path.empty()) return {{}, no_data_directory(found)};
  if (std::optional<std::string> missing = missing_data_directory(settings.ansamat_path, found))
    return {{}, std::move(*missing)};
  loaded_config loaded;
  if (found.limit_for_ip) loaded = read_address_rules(found.config_dir, request);
  if (!loaded.error.empty()) return loaded;
  compute_settings(settings);
  return loaded;
}

}  // namespace amw
