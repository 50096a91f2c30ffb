# lib.sh: what every group of reliability checks shares: running a program as the web server
# would, making data directories, and recording the figures of each check.
#
# Sourced by run and by each group file. Expects BIN (the built programs and amw_request),
# HELPERS (the harness's own tools, built with them), WORK (a scratch directory) and REPORT
# (the figures file).

ADDR=192.168.1.20

# cgi_command PROGRAM QUERY [VAR=value...]: sets CMD to the command line that runs a built
# program with the CGI environment of the request (amw_request: the one the program tests
# give) and no other variables, so that "${CMD[@]}" & gives the program's own process id in
# $!. The program is the last word: a wrapper may go in front of it.
cgi_command() {
  local program=$1 query=$2
  shift 2
  CMD=("$BIN/amw_request" --query "$query" --remote-addr "$ADDR" --data-dir "$DATA"
    "$@" "$BIN/$program")
}

# cgi PROGRAM QUERY [VAR=value...]: runs the program so; output and errors are the caller's.
cgi() {
  cgi_command "$@"
  "${CMD[@]}"
}

# give_to_programs PATH...: run as root, the paths and all in them belong to nobody, whom the
# programs become (amw_request does so for the data directory); otherwise nothing.
give_to_programs() {
  [ "$(id -u)" -ne 0 ] || chown -R nobody: "$@"
}

# new_data_dir NAME [simulator options...]: a fresh demo data directory made by the simulator,
# with an ansamatweb.cfg that admits $ADDR freely and logs into the directory. Sets DATA.
new_data_dir() {
  local name=$1
  shift
  DATA=$WORK/$name
  rm -rf "$DATA"
  "$BIN/amw_simulate" --dir "$DATA" --web-config "$@" >/dev/null 2>&1 ||
    { echo "amw_simulate failed for $DATA" >&2; return 1; }
  printf 'free_access_for_ip=%s\r\n' "$ADDR" >>"$DATA/ansamatweb.cfg"
}

# clone_data_dir TEMPLATE NAME: a copy of a data directory whose ansamatweb.cfg names the
# copy, not the template. Sets DATA.
clone_data_dir() {
  DATA=$WORK/$2
  rm -rf "$DATA"
  cp -a "$1" "$DATA"
  sed -i "s#$1/#$DATA/#g" "$DATA/ansamatweb.cfg"
}

# set_web_option KEY VALUE: replaces (or adds) one line of $DATA/ansamatweb.cfg.
set_web_option() {
  local key=$1 value=$2 file=$DATA/ansamatweb.cfg
  grep -v "^$key=" "$file" >"$file.tmp" || true
  printf '%s=%s\r\n' "$key" "$value" >>"$file.tmp"
  mv "$file.tmp" "$file"
}

# A data directory of few syscalls: the smallest ansamatweb.cfg that serves every action.
small_web_config() {
  printf 'amw_log_path=%s/\r\nansamat_path=%s/\r\ntrashcan_path=%s/trash/\r\nfree_access_for_ip=%s\r\n' \
    "$DATA" "$DATA" "$DATA" "$ADDR" >"$DATA/ansamatweb.cfg"
  printf '%s' "$*" >>"$DATA/ansamatweb.cfg"
}

# Figures. Each check ends with one record line: its name, what it did, and how many cases it
# lost or let through (the goal is 0). run adds them up from the report.

# record NAME "FIGURES" LOST [DETAIL-FILE]
record() {
  local name=$1 figures=$2 lost=$3 detail=${4:-}
  local verdict=ok
  [ "$lost" -eq 0 ] || verdict=FAILED
  printf '%-34s %s lost=%d %s\n' "$name" "$figures" "$lost" "$verdict" | tee -a "$REPORT"
  if [ "$lost" -ne 0 ] && [ -n "$detail" ] && [ -s "$detail" ]; then
    head -n 20 "$detail" | sed 's/^/    /' | tee -a "$REPORT"
  fi
}

# figure_of "name=value ..." NAME: the value of one figure in a line of figures.
figure_of() { grep -oE "(^| )$2=[0-9]+" <<<"$1" | cut -d= -f2; }

# need CHECK PROGRAM...: true when the programs are built; otherwise the check fails as such.
need() {
  local check=$1 program
  shift
  for program in "$@"; do
    if [ ! -x "$BIN/$program" ]; then
      record "$check" "program_missing=$program" 1
      return 1
    fi
  done
}

# note NAME TEXT: an observation that is not a loss, kept in the report.
note() {
  printf '%-34s note: %s\n' "$1" "$2" | tee -a "$REPORT"
}

# wait_for_file FILE [TRIES]: waits, by polling, until FILE exists; false when it never does.
wait_for_file() {
  local file=$1 tries=${2:-1000}
  while [ ! -e "$file" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.01
  done
}

# alive PID: true while the process exists and is not a zombie.
alive() {
  [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

# snapshot DIR: one line per entry below DIR, with a checksum for files; the activity log and
# the session tokens of clients left out, since every admitted request writes those.
snapshot() {
  (cd "$1" && {
    find . -mindepth 1 -type d -printf '%p/\n'
    find . -type l -printf '%p -> %l\n'
    find . -type f ! -name ansamatweb.log ! -name '*_*_*_*.sem' -print0 | xargs -0r md5sum |
      awk '{print $2, $1}'
  } | sort)
}
