# shellcheck shell=bash
# net.sh: loopback helpers for the web server tests, sourced by run and apache.sh.

# A TCP port that is free on 127.0.0.1 now.
free_port() {
  node -e "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})"
}

# wait_for_url PID URL: waits up to ten seconds for a server process to answer the URL;
# fails at once when the process has ended.
wait_for_url() {
  local pid=$1 url=$2
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 1
    curl -s -o /dev/null --max-time 2 "$url" && return 0
    sleep 0.1
  done
  return 1
}

# stop_server PID: ends a server process that this script started and waits for it.
stop_server() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
