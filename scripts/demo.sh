#!/usr/bin/env bash
# demo.sh: builds the programs, makes a sample data directory and serves it with lighttpd.
#
#   demo.sh [--port 8080] [--data DIR]
#
# The sample directory is made by the answering-machine simulator (tools/): calls of every
# kind with real recordings, a calls log, the three rule tables, ansamat.cfg and an
# ansamatweb.cfg with the demo account. A --data directory that holds an ansamatweb.cfg is
# served as it is; one that does not exist, or is empty, gets the sample set; any other is
# refused and left untouched. A relative DIR is taken from where the command is typed. The
# programs are built into build-demo/, without the tests. Run as root, lighttpd serves as
# www-data, and everything the demo makes in the data directory belongs to it. The address is
# printed once the server answers on it; Ctrl-C stops the server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
typed_in=$PWD
cd "$top"
port=8080 data="" user=owner password=demo
usage() {
  echo "demo.sh: $1" >&2
  echo "usage: demo.sh [--port N] [--data DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --port | --data) [ $# -ge 2 ] && [ -n "$2" ] || usage "$1 needs a value" ;;&
    --port) port=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) usage "unknown argument $1" ;;
  esac
done
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
  usage "--port takes a port number, 1 to 65535 (not $port)"
[ -z "$data" ] || [[ "$data" == /* ]] || data=$typed_in/$data
build=$top/build-demo
web_user=""
[ "$(id -u)" -ne 0 ] || web_user=www-data

# can_web_user TEST-ARGS...: whether the web server's user passes test(1) on a path.
can_web_user() { runuser -u "$web_user" -- test "$@"; }
# Where the web server's user finds the programs, the static files and the server's state:
# in the checkout, or, when it cannot enter the checkout (a private temporary directory, a
# home of mode 0700), in a directory of copies that the demo makes for this run, which then
# also holds the default data directory.
copies=""
if [ -n "$web_user" ] && ! can_web_user -x "$top/deploy" -a -r "$top/deploy/amw.css"; then
  copies=$(mktemp -d /tmp/ansamatweb-demo-XXXXXX)
  chmod 755 "$copies"
fi
# What this run made goes again when it ends before serving.
forget_copies() { [ -z "$copies" ] || rm -rf "$copies"; }
trap forget_copies EXIT
[ -n "$data" ] || data=${copies:-$build}/data

# The data directory is looked at before anything is built: a refusal costs nothing.
made_data=0
if [ -e "$data" ] && [ ! -d "$data" ]; then
  echo "demo.sh: $data is not a directory" >&2; exit 2
elif [ ! -e "$data" ]; then
  made_data=1
elif [ ! -f "$data/ansamatweb.cfg" ] && [ -n "$(ls -A "$data")" ]; then
  echo "demo.sh: $data holds files but no ansamatweb.cfg, so it is not a data directory of" >&2
  echo "  AnsaMatWeb; the demo fills only a new or empty directory and has changed nothing." >&2
  echo "  Give a new directory (--data /tmp/amw-demo) or one that holds an ansamatweb.cfg." >&2
  exit 2
fi

if [ -n "$web_user" ]; then
  if [ "$made_data" = 0 ] && ! { can_web_user -r "$data" -a -w "$data" -a -x "$data" &&
       { [ ! -f "$data/ansamatweb.cfg" ] || can_web_user -r "$data/ansamatweb.cfg"; }; }; then
    echo "demo.sh: run as root, the demo serves as $web_user, which cannot read and write" >&2
    echo "  $data. Let it, for example with: chown -R $web_user: $data" >&2
    exit 2
  fi
fi

scripts/install-deps.sh scripts/packages.txt deploy/packages.txt
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAMW_TESTS=OFF >/dev/null
ninja -C "$build" ansamatweb amw_caller amw_ports amw_remote amw_config amw_status amw_simulate

if [ ! -f "$data/ansamatweb.cfg" ]; then
  # Only a directory made here is removed again when the sample set cannot be made.
  [ "$made_data" = 0 ] ||
    { mkdir -p "$data"; trap '[ -f "$data/ansamatweb.cfg" ] || rm -rf "$data"; forget_copies' EXIT; }
  # The password is stored as a crypt(3) hash, never in the clear.
  hash=$(openssl passwd -6 "$password")
  "$build/bin/amw_simulate" --dir "$data" --web-config --user "$user" --password-hash "$hash" \
    --cgi-prefix /cgi-bin/ --encoder "lame --quiet"
  # The log keeps what the demo's requests do, not the settings each of them reads.
  echo "amw_log_settings=no" >>"$data/ansamatweb.cfg"
  trap forget_copies EXIT
  # What the demo made belongs to the user that serves it: the sample set, and the directory
  # itself when the demo made that too. A directory given empty keeps its owner.
  if [ -n "$web_user" ]; then
    if [ "$made_data" = 1 ]; then
      chown -R "$web_user:" "$data"
    else
      find "$data" -mindepth 1 -exec chown -h "$web_user:" {} +
    fi
  fi
fi

serve_programs=$build/bin serve_static=$top/deploy serve_state=$build/serve-$port
if [ -n "$copies" ]; then
  mkdir "$copies/bin"
  for program in ansamatweb amw_caller amw_ports amw_remote amw_config amw_status; do
    cp "$build/bin/$program" "$copies/bin/"
  done
  cp -r "$top/deploy" "$copies/static"
  serve_programs=$copies/bin serve_static=$copies/static serve_state=$copies/serve-$port
  echo "($web_user cannot enter $top: it serves copies in $copies, removed when the demo stops.)"
fi
scripts/serve.sh --port "$port" --data "$data" --state "$serve_state" \
  --programs "$serve_programs" --static "$serve_static" ${web_user:+--user "$web_user"} &
server=$!
# Ctrl-C and a stop end the server; the demo ends with it.
trap 'kill -TERM "$server" 2>/dev/null || true' INT TERM
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
until answers; do
  if ! kill -0 "$server" 2>/dev/null; then
    status=0 && wait "$server" || status=$?
    echo "demo.sh: the web server did not start on port $port (exit $status)" >&2
    exit 1
  fi
  sleep 0.1
done
cat <<TXT

AnsaMatWeb demo: http://127.0.0.1:$port/cgi-bin/ansamatweb
Login: $user / $password        Data directory: $data
Stop with Ctrl-C.

TXT
status=0 && wait "$server" || status=$?
# A wait cut short by the trap: the server's own end.
kill -0 "$server" 2>/dev/null && { status=0 && wait "$server" || status=$?; }
exit "$status"
