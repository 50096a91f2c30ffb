#!/usr/bin/env bash
# demo.sh: builds the programs, makes a sample data directory and serves it with lighttpd.
#
#   demo.sh [--port 8080] [--data DIR]
#
# The sample directory is made by the answering-machine simulator (tools/): calls of every
# kind with real recordings, a calls log, the three rule tables, ansamat.cfg and an
# ansamatweb.cfg with the demo account. A directory given with --data that already holds an
# ansamatweb.cfg is served as it is. Ctrl-C stops the server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
port=8080 data="$top/build/demo/data" user=owner password=demo
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "demo.sh: unknown argument $1 (use --port N, --data DIR)" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh scripts/packages.txt deploy/packages.txt
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build

if [ ! -f "$data/ansamatweb.cfg" ]; then
  rm -rf "$data"
  mkdir -p "$data"
  # The password is stored as a crypt(3) hash, never in the clear.
  hash=$(openssl passwd -6 "$password")
  build/bin/amw_simulate --dir "$data" --web-config --user "$user" --password-hash "$hash" \
    --cgi-prefix /cgi-bin/ --encoder "lame --quiet"
  # The log keeps what the demo's requests do, not the settings each of them reads.
  echo "amw_log_settings=no" >>"$data/ansamatweb.cfg"
fi

cat <<TXT

AnsaMatWeb demo: http://127.0.0.1:$port/cgi-bin/ansamatweb
Login: $user / $password        Data directory: $data
Stop with Ctrl-C.

TXT
exec scripts/serve.sh --port "$port" --data "$data" --state "$top/build/demo"
