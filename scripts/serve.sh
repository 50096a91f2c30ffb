#!/usr/bin/env bash
# serve.sh: serves the six built programs with lighttpd on a data directory.
#
#   serve.sh --data DIR [--port 8080] [--bind 127.0.0.1] [--state DIR] [--programs DIR]
#            [--static DIR] [--user USER]
#
# The data directory must hold ansamatweb.cfg. The lighttpd configuration, its error log and
# the cgi-bin directory (links to the six programs of build/bin, or of --programs) go to the
# state directory (default build/serve-PORT); the stylesheet and pictures come from deploy/,
# or from --static. Started as root, lighttpd serves as www-data, or as the --user given
# (--user root keeps it root: the programs then become the data directory's owner at their
# start). lighttpd runs in the foreground until it is stopped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=8080 bind=127.0.0.1 data="" state="" programs="$top/build/bin" user=""
static=$top/deploy
while [ $# -gt 0 ]; do
  case "$1" in
    --port | --bind | --data | --state | --programs | --static | --user)
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "serve.sh: $1 needs a value" >&2; exit 2; } ;;&
    --port) port=$2; shift 2 ;;
    --bind) bind=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --static) static=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    *) echo "serve.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$data" ] || { echo "serve.sh: --data DIR is required" >&2; exit 2; }
# Never as root: the programs would leave files that the web server's user cannot write.
[ -n "$user" ] || [ "$(id -u)" -ne 0 ] || user=www-data
data=$(cd "$data" && pwd)
[ -f "$data/ansamatweb.cfg" ] || { echo "serve.sh: no ansamatweb.cfg in $data" >&2; exit 2; }
state=${state:-$top/build/serve-$port}
mkdir -p "$state/cgi-bin"
state=$(cd "$state" && pwd)

# Only the six programs are reachable, not the tests and tools beside them.
for program in ansamatweb amw_caller amw_ports amw_remote amw_config amw_status; do
  [ -x "$programs/$program" ] || { echo "serve.sh: $programs/$program is missing: build first" >&2; exit 1; }
  ln -sf "$programs/$program" "$state/cgi-bin/$program"
done

server_user="# lighttpd serves as the user that started it."
if [ -n "$user" ] && [ "$user" != root ]; then
  server_user="server.username = \"$user\"\\nserver.groupname = \"$(id -gn "$user")\""
  # lighttpd writes its error log as that user.
  chown "$user:" "$state"
fi
sed -e "s|@BIND@|$bind|g" -e "s|@PORT@|$port|g" -e "s|@DOCROOT@|$static|g" \
    -e "s|@STATE_DIR@|$state|g" -e "s|@CGI_DIR@|$state/cgi-bin|g" \
    -e "s|@CONFIG_DIR@|$data/|g" -e "s|^#@SERVER_USER@\$|$server_user|" \
    "$top/deploy/lighttpd.conf" >"$state/lighttpd.conf"
lighttpd -tt -f "$state/lighttpd.conf" >/dev/null
exec lighttpd -D -f "$state/lighttpd.conf"
