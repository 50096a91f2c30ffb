#!/usr/bin/env bash
# serve.sh: serves the six built programs with lighttpd on a data directory.
#
#   serve.sh --data DIR [--port 8080] [--bind 127.0.0.1] [--state DIR]
#
# The data directory must hold ansamatweb.cfg. The lighttpd configuration, its error log and
# the cgi-bin directory (links to the six programs of build/bin) go to the state directory
# (default build/serve-PORT). lighttpd runs in the foreground until it is stopped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=8080 bind=127.0.0.1 data="" state=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --bind) bind=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    *) echo "serve.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$data" ] || { echo "serve.sh: --data DIR is required" >&2; exit 2; }
data=$(cd "$data" && pwd)
[ -f "$data/ansamatweb.cfg" ] || { echo "serve.sh: no ansamatweb.cfg in $data" >&2; exit 2; }
state=${state:-$top/build/serve-$port}
mkdir -p "$state/cgi-bin"
state=$(cd "$state" && pwd)

# Only the six programs are reachable, not the tests and tools beside them.
for program in ansamatweb amw_caller amw_ports amw_remote amw_config amw_status; do
  [ -x "$top/build/bin/$program" ] || { echo "serve.sh: build/bin/$program is missing: build first" >&2; exit 1; }
  ln -sf "$top/build/bin/$program" "$state/cgi-bin/$program"
done

sed -e "s|@BIND@|$bind|g" -e "s|@PORT@|$port|g" -e "s|@DOCROOT@|$top/deploy|g" \
    -e "s|@STATE_DIR@|$state|g" -e "s|@CGI_DIR@|$state/cgi-bin|g" \
    -e "s|@CONFIG_DIR@|$data/|g" "$top/deploy/lighttpd.conf" >"$state/lighttpd.conf"
lighttpd -tt -f "$state/lighttpd.conf" >/dev/null
exec lighttpd -D -f "$state/lighttpd.conf"
