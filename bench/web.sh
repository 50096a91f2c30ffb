# web.sh: the case through the web server. lighttpd on 127.0.0.1 serves the calls list and a
# static page of the same size from one CGI directory; wrk with 16 connections measures
# requests per second of each, interleaved. Sourced by bench/run.
#
# The ports tried come from the environment, so that two runs on one machine need not meet:
# AMW_BENCH_WEB_PORTS for this case, AMW_BENCH_BROWSER_PORTS for the browser's (browser.sh),
# each a first and a last port ("18480 18499"), or a single port.

web_pid="" web_port=""
web_ports=${AMW_BENCH_WEB_PORTS:-18480 18499}

# port_range "FIRST LAST" | "PORT": the ports of a range, one a line; a range that is no
# numbers is an error, told once, not a run of failed starts.
port_range() {
  local first last
  read -r first last <<<"$1"
  last=${last:-$first}
  if ! [[ "$first" =~ ^[0-9]+$ && "$last" =~ ^[0-9]+$ ]] || [ "$first" -lt 1 ] ||
     [ "$last" -gt 65535 ] || [ "$first" -gt "$last" ]; then
    echo "bench: the port range \"$1\" is not FIRST LAST (or one port) from 1 to 65535" >&2
    return 1
  fi
  seq "$first" "$last"
}

stop_web_server() {
  if [ -n "$web_pid" ]; then
    kill "$web_pid" 2>/dev/null || true
    wait "$web_pid" 2>/dev/null || true
    web_pid=""
  fi
}

# start_web_server STATE_DIR DATA_DIR PAGE_BYTES: lighttpd in the background on a free
# port of the range (web_port), configured as deploy/lighttpd.conf serves the programs.
start_web_server() {
  local state=$1 data_dir=$2 page_bytes=$3 port ports
  ports=$(port_range "$web_ports") || return 1
  mkdir -p "$state"
  mkdir -p "$state/cgi-bin"
  ln -sf "$bin/ansamatweb" "$state/cgi-bin/ansamatweb"
  ln -sf "$tools/static_page" "$state/cgi-bin/static_page"
  for port in $ports; do
    cat >"$state/lighttpd.conf" <<EOF
server.modules += ( "mod_alias", "mod_cgi", "mod_setenv", "mod_access" )
server.bind          = "127.0.0.1"
server.port          = $port
server.document-root = "$top/deploy"
server.errorlog      = "$state/lighttpd-error.log"
alias.url += ( "/cgi-bin/" => "$state/cgi-bin/" )
\$HTTP["url"] =~ "^/cgi-bin/" {
  cgi.assign = ( "" => "" )
  setenv.add-environment = ( "ANSAMATWEBCFG" => "$data_dir/", "BENCH_PAGE_BYTES" => "$page_bytes" )
}
EOF
    lighttpd -D -f "$state/lighttpd.conf" >>"$state/lighttpd-start.log" 2>&1 &
    web_pid=$!
    if wait_for_port "$port"; then
      web_port=$port
      return 0
    fi
    stop_web_server
  done
  echo "bench: lighttpd did not start (see $state)" >&2
  return 1
}

# Up to five seconds for the server to accept connections, while it still runs.
wait_for_port() {
  local port=$1 try
  for try in $(seq 50); do
    kill -0 "$web_pid" 2>/dev/null || return 1
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      # Still ours: not another server that holds the port while ours failed to bind.
      kill -0 "$web_pid" 2>/dev/null
      return
    fi
    sleep 0.1
  done
  return 1
}

# requests_per_second URL SECONDS: wrk's count, or nothing when a response was not 2xx.
requests_per_second() {
  local report
  report=$(wrk -t2 -c16 -d"$2"s "$1")
  if grep -q 'Non-2xx\|Socket errors' <<<"$report"; then
    echo "bench: wrk saw failed requests on $1:" >&2
    echo "$report" >&2
    return 1
  fi
  awk '/^Requests\/sec:/ {print $2}' <<<"$report"
}

# web_case NAME DATA_DIR PAGE_BYTES ROUNDS SECONDS: sets web_result to "median min max" of
# the ratios program / baseline of requests per second. Not run in a subshell, so that
# bench/run's exit trap knows the server to stop.
web_case() {
  local name=$1 data_dir=$2 page_bytes=$3 rounds=$4 seconds=$5 round p b
  local state="$out/lighttpd"
  rm -rf "$state"
  start_web_server "$state" "$data_dir" "$page_bytes" || return 1
  local base_url="http://127.0.0.1:$web_port/cgi-bin"
  # The page through the server must be the calls list, not the login form.
  local page
  page=$(curl -sf "$base_url/ansamatweb") || { stop_web_server; return 1; }
  if ! grep -q 'BEGIN CALLS TABLE' <<<"$page" || grep -q 'Authorization required' <<<"$page"; then
    echo "bench: $name: the server does not answer with the calls list" >&2
    stop_web_server
    return 1
  fi
  local ratios=()
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
      p=$(requests_per_second "$base_url/ansamatweb" "$seconds") || { stop_web_server; return 1; }
      b=$(requests_per_second "$base_url/static_page" "$seconds") || { stop_web_server; return 1; }
    else
      b=$(requests_per_second "$base_url/static_page" "$seconds") || { stop_web_server; return 1; }
      p=$(requests_per_second "$base_url/ansamatweb" "$seconds") || { stop_web_server; return 1; }
    fi
    ratios+=("$(awk -v p="$p" -v b="$b" 'BEGIN {printf "%.4f", p / b}')")
  done
  stop_web_server
  web_result=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR] = $1}
    END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.4f %.4f %.4f\n", m, v[1], v[NR]}')
}
