# browser.sh: the calls list in Chromium. lighttpd serves it as deploy/lighttpd.conf
# configures it (compression included), on loopback; playwright-core drives Debian's Chromium
# as the browser tests do (bench/navigation.js), on a port of AMW_BENCH_BROWSER_PORTS (see
# web.sh). Sourced by bench/run after web.sh.

browser_ports=${AMW_BENCH_BROWSER_PORTS:-18500 18519}

# browser_case DATA_DIR ROUNDS: sets browser_result to navigation.js's line.
browser_case() {
  local data_dir=$1 rounds=$2 state="$out/browser" port ports
  ports=$(port_range "$browser_ports") || return 1
  rm -rf "$state"
  mkdir -p "$state/cgi-bin"
  ln -sf "$bin/ansamatweb" "$state/cgi-bin/ansamatweb"
  if [ ! -d "$top/tests/e2e/node_modules/playwright-core" ]; then
    (cd "$top/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || return 1
  fi
  for port in $ports; do
    sed -e "s|@BIND@|127.0.0.1|g" -e "s|@PORT@|$port|g" -e "s|@DOCROOT@|$top/deploy|g" \
        -e "s|@STATE_DIR@|$state|g" -e "s|@CGI_DIR@|$state/cgi-bin|g" \
        -e "s|@CONFIG_DIR@|$data_dir/|g" "$top/deploy/lighttpd.conf" >"$state/lighttpd.conf"
    lighttpd -D -f "$state/lighttpd.conf" >>"$state/lighttpd-start.log" 2>&1 &
    web_pid=$!
    wait_for_port "$port" && break
    stop_web_server
  done
  [ -n "$web_pid" ] || { echo "bench: lighttpd did not start (see $state)" >&2; return 1; }
  browser_result=$(node "$bench/navigation.js" --url "http://127.0.0.1:$port/cgi-bin/ansamatweb" \
    --rules "$data_dir/sortrule.sem.$client_addr" --rounds "$rounds") || { stop_web_server; return 1; }
  stop_web_server
}
