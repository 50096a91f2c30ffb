#!/usr/bin/env bash
# apache.sh: serves the six programs with Apache httpd and mod_cgid, configured by
# deploy/apache-ansamatweb.conf, checks a few raw requests with curl, and seeks in a recording
# in Chromium (seek.js).
#
#   apache.sh --data DIR --password PW --work DIR
#
# DIR is a sample data directory with its ansamatweb.cfg; the server configuration, its
# logs and the cgi-bin links go to the work directory. Apache listens on a free loopback
# port and is stopped at the end. Prints one line per check and a closing
# "apache: N passed, N failed"; the exit code is 1 when a check failed.
# The checks' commands are small functions that shellcheck cannot see called through check.
# shellcheck disable=SC2317
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$here/lib/net.sh"
data="" password="" work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --data) data=$2; shift 2 ;;
    --password) password=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "apache.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$data" ] || [ -z "$password" ] || [ -z "$work" ]; then
  echo "apache.sh: --data DIR --password PW --work DIR are required" >&2; exit 2
fi
data=$(cd "$data" && pwd)
modules=/usr/lib/apache2/modules

passed=0 failed=0
check() {  # check NAME COMMAND...: runs the command; its success is the check's
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok   $name"
  else failed=$((failed + 1)); echo "FAIL $name"; fi
}
finish() {
  echo "apache: $passed passed, $failed failed"
  exit $((failed > 0))
}

command -v apache2 >/dev/null || { check "apache2 is installed (Debian package apache2)" false; finish; }

mkdir -p "$work/cgi-bin" "$work/run" "$work/htdocs"
# Copies, not links: the web server's user may not enter the checkout (a private temporary
# directory, a home directory).
for program in ansamatweb amw_caller amw_ports amw_remote amw_config amw_status; do
  cp "$top/build/bin/$program" "$work/cgi-bin/$program"
done
cp -r "$top/deploy" "$work/deploy"
sed -e "s|@CGI_DIR@|$work/cgi-bin|g" -e "s|@CONFIG_DIR@|$data/|g" -e "s|@DOCROOT@|$work/deploy|g" \
  "$top/deploy/apache-ansamatweb.conf" >"$work/apache-ansamatweb.conf"

# Apache refuses to serve as root: started by root it runs the programs as www-data,
# which then owns the data directory, as it would on a server.
run_as=""
if [ "$(id -u)" -eq 0 ]; then
  run_as=$'User www-data\nGroup www-data'
  chown -R www-data:www-data "$data"
  # Only added rights: the data directory's parent may be /tmp itself, whose mode must stay.
  chmod a+rx "$work"
  chmod a+x "$(dirname "$data")"
fi
port=$(free_port)

cat >"$work/httpd.conf" <<CONF
# A standalone Apache configuration for the AnsaMatWeb test: loopback only.
ServerRoot "$work"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$work/run/httpd.pid"
DefaultRuntimeDir "$work/run"
ErrorLog "$work/error.log"
LogLevel warn
LoadModule mpm_event_module $modules/mod_mpm_event.so
LoadModule authz_core_module $modules/mod_authz_core.so
LoadModule mime_module $modules/mod_mime.so
LoadModule alias_module $modules/mod_alias.so
LoadModule cgid_module $modules/mod_cgid.so
LoadModule env_module $modules/mod_env.so
LoadModule dir_module $modules/mod_dir.so
LoadModule filter_module $modules/mod_filter.so
LoadModule deflate_module $modules/mod_deflate.so
$run_as
ScriptSock "$work/run/cgid.sock"
TypesConfig /dev/null
AddType text/css .css
AddType text/javascript .js
AddType image/svg+xml .svg
LogFormat "%h %l %u %t \"%r\" %>s %b" common
CustomLog "$work/access.log" common
DocumentRoot "$work/htdocs"
<Directory />
    AllowOverride None
    Require all denied
</Directory>
Include "$work/apache-ansamatweb.conf"
CONF

apache2 -f "$work/httpd.conf" -t >"$work/configtest.log" 2>&1 || {
  cat "$work/configtest.log"; check "apache2 accepts the configuration" false; finish; }
apache2 -f "$work/httpd.conf" -DFOREGROUND >"$work/apache.out" 2>&1 &
apache_pid=$!
trap 'stop_server "$apache_pid"' EXIT

base=http://127.0.0.1:$port
amweb=$base/cgi-bin/ansamatweb
if ! wait_for_url "$apache_pid" "$base/amw.css"; then
  check "apache answers on 127.0.0.1:$port" false
  cat "$work/apache.out" "$work/error.log" 2>/dev/null || true
  finish
fi
check "apache answers on 127.0.0.1:$port" true

# request NAME [CURL ARGS...] URL: the headers to NAME.head, the body to NAME.body; the
# cookies kept from one request to the next, as a browser keeps them.
request() {
  local name=$1; shift
  curl -s --max-time 20 -b "$work/cookies" -c "$work/cookies" -D "$work/$name.head" \
    -o "$work/$name.body" "$@"
}
header() {  # header NAME FIELD: the value of a response header field
  tr -d '\r' <"$work/$1.head" | awk -v f="$2" 'tolower($0) ~ "^" tolower(f) ":" { sub(/^[^:]*: */, ""); print; exit }'
}
status_is() { head -n 1 "$work/$1.head" | grep -q " $2 "; }
body_has() { grep -qF -- "$2" "$work/$1.body"; }
tokens() { find "$data" -maxdepth 1 -name '*.sem' ! -name trashcan.sem | wc -l; }
index_files() { find "$data" -maxdepth 1 -type f -iname 'call[0-9][0-9][0-9][0-9].idx' | sort; }
voice_calls() {
  local count=0 file
  for file in $(index_files); do
    [ "$(sed -n 8p "$file" | tr -d '\r')" = 0 ] && count=$((count + 1))
  done
  echo "$count"
}

request wrong -d "name=owner&password=wrong-$password" "$amweb"
check "wrong password: the login form again" body_has wrong "<title>AnsaMatWeb - Security Check</title>"
check "wrong password: no session token" [ "$(tokens)" -eq 0 ]

request login -d "name=owner&password=$password" "$amweb"
check "login (POST): status 303 See Other" status_is login 303
check "login (POST): Location is the calls list" [ "$(header login location)" = /cgi-bin/ansamatweb ]
check "login (POST): a session token in the data directory" [ "$(tokens)" -eq 1 ]
check "login (POST): the session cookie on the 303" \
  grep -qE '^Set-Cookie: amw_session=[0-9a-f]{32}; HttpOnly; SameSite=Strict; Path=/' "$work/login.head"
check "login (POST): the device cookie on the 303" \
  grep -qE '^Set-Cookie: amw_device=[0-9a-f]{32}[.][0-9]+[.][0-9a-f]{64}; Max-Age=31536000; HttpOnly; SameSite=Strict; Path=/' \
  "$work/login.head"
request login_target "$base$(header login location)"
check "login: the page it names is the calls list" body_has login_target "<title>AnsaMat-(Web)-Calls-List</title>"
check "login: that page is not to be cached" [ "$(header login_target cache-control)" = no-store ]
check "login: nor framed" [ "$(header login_target content-security-policy)" = "frame-ancestors 'none'" ]
curl -s --max-time 20 -o "$work/stranger.body" "$amweb"
check "another client at the same address: the login form" \
  grep -qF "<title>AnsaMatWeb - Security Check</title>" "$work/stranger.body"
if [ -n "$run_as" ]; then
  token_owner() { find "$data" -maxdepth 1 -name '*.sem' ! -name trashcan.sem -user www-data | grep -q .; }
  check "login (POST): the programs run as www-data" token_owner
fi

request list "$amweb"
calls=$(index_files | wc -l)
check "calls list with the session: the calls list page" body_has list "<!--  BEGIN CALLS TABLE  //-->"
check "calls list with the session: one row per index file ($calls)" \
  [ "$(grep -cE '[?]move_call=[0-9]{4}"' "$work/list.body")" -eq "$calls" ]

# A change answers 303 with the page's address; Apache hands that to the browser instead of
# following it itself, and the page it names changes nothing more.
index=$(find "$data" -maxdepth 1 -iname 'call0001.idx' | head -n 1)
heard() { sed -n 7p "$index" | tr -d '\r'; }
heard_before=$(heard)
request change "$amweb?change=0001"
check "change: status 303 See Other" status_is change 303
check "change: Location is the calls list at the call's row" \
  [ "$(header change location)" = "/cgi-bin/ansamatweb#call0001" ]
check "change: the heard flag switched" [ "$(heard)" != "$heard_before" ]
heard_after=$(heard)
request change_target "$base$(header change location | cut -d'#' -f1)"
check "change: the page it names is the calls list" status_is change_target 200
check "change: that page changes nothing more" [ "$(heard)" = "$heard_after" ]
request change_back "$amweb?change=0001"

wav=$(find "$data" -maxdepth 1 -iname 'call0001.wav' | head -n 1)
request wav "$amweb?playwave=0001"
check "WAV: content type audio/x-wav" [ "$(header wav content-type)" = audio/x-wav ]
check "WAV: file name CALL0001.WAV" [ "$(header wav content-disposition)" = "inline; filename=CALL0001.WAV" ]
check "WAV: not stored, not sniffed" \
  [ "$(header wav cache-control) $(header wav x-content-type-options)" = "no-store nosniff" ]
check "WAV: the bytes of $(basename "$wav") on disk" cmp -s "$work/wav.body" "$wav"

request status "$base/cgi-bin/amw_status?status=1"
check "status without login: the voice calls on disk" [ "$(tr -d '\r\n' <"$work/status.body")" = "$(voice_calls)" ]

request gzip_list -H "Accept-Encoding: gzip" "$amweb"
check "calls list asked for gzip: sent compressed" [ "$(header gzip_list content-encoding)" = gzip ]
gunzip_is_page() { gzip -dc <"$work/gzip_list.body" | grep -qF "BEGIN CALLS TABLE"; }
check "calls list asked for gzip: the page unpacked" gunzip_is_page
request gzip_css -H "Accept-Encoding: gzip" "$base/amw.css"
check "stylesheet asked for gzip: sent compressed" [ "$(header gzip_css content-encoding)" = gzip ]
check "calls list asked for no encoding: sent as it is" [ -z "$(header list content-encoding)" ]

request css "$base/amw.css"
check "stylesheet through the Alias: text/css" [ "$(header css content-type)" = text/css ]
request script "$base/amw.js"
script_served() {
  [[ "$(header script content-type)" == *javascript* ]] && cmp -s "$work/script.body" "$top/deploy/amw.js"
}
check "playback script through the Alias: JavaScript, the file's bytes" script_served
request svg "$base/pic/amw_play.svg"
svg_served() {
  [ "$(header svg content-type)" = image/svg+xml ] && cmp -s "$work/svg.body" "$top/deploy/pic/amw_play.svg"
}
check "picture through the Alias: image/svg+xml, the file's bytes" svg_served
# The machine's code page: UTF-8 from a form is compared and stored as code page 437 bytes,
# shown as references; what is not UTF-8 or not in the code page is refused, nothing stored.
config=/cgi-bin/amw_config
cfg_line() { tr -d '\r' <"$data/ansamat.cfg" | grep -a "^greeting_text=" ; }
request cp_log "$amweb?callslog=&listonly=ausgef%C3%BChrt"
cp_log_rows() {
  local wanted
  wanted=$(grep -ac $'ausgef\x81hrt' "$(tr -d '\r' <"$data/ansamatweb.cfg" | sed -n 's/^amw_calls_log=//p')")
  [ "$wanted" -gt 0 ] && [ "$(grep -c '<tr><td.*ausgef&#252;hrt' "$work/cp_log.body")" -eq "$wanted" ]
}
check "calls log filter in UTF-8: status 200" status_is cp_log 200
check "calls log filter in UTF-8: exactly the lines with the code page 437 bytes" cp_log_rows
request cp_1252 "$amweb?callslog=&listonly=ausgef%FChrt"
check "calls log filter in windows-1252: refused by the program" \
  body_has cp_1252 "Refused: the value of listonly is not UTF-8 text."
request cp_option "$base$config?greeting_text=Gr%C3%BC%C3%9Fe+aus+K%C3%B6ln"
check "option in UTF-8: stored as code page 437 bytes" \
  [ "$(cfg_line)" = "$(printf 'greeting_text=Gr\x81\xe1e aus K\x94ln')" ]
request cp_page "$base$config"
check "option in UTF-8: shown back as references" body_has cp_page 'value="Gr&#252;&#223;e aus K&#246;ln"'
cp "$data/ansamat.cfg" "$work/ansamat.cfg.kept"
request cp_euro "$base$config?greeting_text=5+%E2%82%AC"
check "option with the euro sign: refused naming the field and the sign" \
  body_has cp_euro "Refused: the value of greeting_text holds &#8364;, which the answering machine cannot store."
check "option with the euro sign: ansamat.cfg unchanged" cmp -s "$data/ansamat.cfg" "$work/ansamat.cfg.kept"
umlauts=$(printf '%%C3%%BC%.0s' $(seq 200))
request cp_long "$base$config?greeting_text=$umlauts"
check "option of 200 umlauts (a query of 1214 characters): stored whole" \
  [ "$(cfg_line)" = "greeting_text=$(printf '\x81%.0s' $(seq 200))" ]

# Apache passes the program's own 206 on: the browser can seek in a recording.
check "seeking in a WAV and an MP3 in Chromium (seek.js, its lines above)" \
  timeout 120 node "$here/seek.js" --base "$base" --data "$data" --password "$password"

request tools "$base/cgi-bin/amw_simulate"
check "only the six programs are reachable" status_is tools 404

finish
