#!/usr/bin/env bash
# demo.sh: builds the programs, makes a sample data directory and serves it with lighttpd.
#
#   demo.sh [--port 8080] [--data DIR]
#
# The sample directory is made by the answering-machine simulator (tools/): calls of every
# kind with real recordings, a calls log, the three rule tables, ansamat.cfg and an
# ansamatweb.cfg with the demo account. A --data directory that holds an ansamatweb.cfg is
# served as it is; one that does not exist, or is empty, gets the sample set; any other is
# refused and left untouched. The programs are built into build-demo/, without the tests.
# Run as root, lighttpd serves as www-data. Ctrl-C stops the server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
port=8080 data="" user=owner password=demo
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "demo.sh: unknown argument $1 (use --port N, --data DIR)" >&2; exit 2 ;;
  esac
done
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
  # The owner changes only of a directory the demo made itself.
  [ -z "$web_user" ] || [ "$made_data" = 0 ] || chown -R "$web_user:" "$data"
fi

cat <<TXT

AnsaMatWeb demo: http://127.0.0.1:$port/cgi-bin/ansamatweb
Login: $user / $password        Data directory: $data
Stop with Ctrl-C.

TXT
serve_programs=$build/bin serve_static=$top/deploy serve_state=$build/serve
if [ -n "$copies" ]; then
  mkdir "$copies/bin"
  for program in ansamatweb amw_caller amw_ports amw_remote amw_config amw_status; do
    cp "$build/bin/$program" "$copies/bin/"
  done
  cp -r "$top/deploy" "$copies/static"
  serve_programs=$copies/bin serve_static=$copies/static serve_state=$copies/serve
  echo "($web_user cannot enter $top: it serves copies in $copies, removed by hand when done.)"
fi
exec scripts/serve.sh --port "$port" --data "$data" --state "$serve_state" \
  --programs "$serve_programs" --static "$serve_static" ${web_user:+--user "$web_user"}
