# lib.sh: what the new-message mail checks share: a real SMTP server on loopback, msmtp as the
# sendmail interface with a test rc file (the system's mail setup untouched), a data directory
# made by the simulator, amw_notify started and stopped by its process id, and the mails read
# back with Python's email package.
#
# Sourced by run and each group. Expects BIN, SUITE (this directory) and WORK.

PYTHON=/usr/bin/python3  # Debian's, which has python3-aiosmtpd
failures=0

pass() { printf '  ok    %s\n' "$*"; }
fail() {
  printf '  FAIL  %s\n' "$*"
  failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

free_port() {
  "$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# start_smtp [SIZE_LIMIT]: the SMTP server on $SMTP_PORT, keeping mails in $MAILS; waits until it
# listens.
start_smtp() {
  "$PYTHON" "$SUITE/smtp_sink.py" "$SMTP_PORT" "$MAILS" "$@" &
  SMTP_PID=$!
  for _ in $(seq 100); do
    "$PYTHON" -c "import socket; socket.create_connection(('127.0.0.1', $SMTP_PORT), 0.2)" \
      2>/dev/null && return 0
    sleep 0.05
  done
  echo "the SMTP server did not start" >&2
  return 1
}
stop_smtp() {
  [ -n "${SMTP_PID:-}" ] || return 0
  kill "$SMTP_PID" 2>/dev/null || true
  wait "$SMTP_PID" 2>/dev/null || true
  SMTP_PID=
}

# new_mail_set NAME [simulator options...]: a demo data directory whose ansamatweb.cfg mails
# through msmtp to the SMTP server; a fresh mail directory. Sets DATA and MAILS.
new_mail_set() {
  local name=$1
  shift
  DATA=$WORK/$name
  MAILS=$WORK/$name-mails
  rm -rf "$DATA" "$MAILS"
  mkdir -p "$MAILS/new" "$MAILS/tmp"
  "$BIN/amw_simulate" --dir "$DATA" --web-config "$@" >/dev/null 2>&1
  printf 'account default\nhost 127.0.0.1\nport %s\nauth off\ntls off\nfrom amw@example.org\n' \
    "$SMTP_PORT" >"$WORK/$name.msmtprc"
  chmod 600 "$WORK/$name.msmtprc"
  give_to_programs "$WORK/$name.msmtprc"  # msmtp, run by amw_notify, reads it as its user
  {
    printf 'notify_mail_to=owner@example.org, second@example.net\r\n'
    printf 'notify_mail_from=amw@example.org\r\n'
    printf 'notify_sendmail=msmtp -C %s -oi\r\n' "$WORK/$name.msmtprc"
    printf 'notify_link=http://127.0.0.1/cgi-bin/ansamatweb\r\n'
    printf 'free_access_for_ip=127.0.0.1\r\n'
    # The simulator's recordings are tunes, without a word: mailed all the same, since these
    # checks are of the mail's delivery (judgement.sh checks the default).
    printf 'notify_no_message=yes\r\n'
  } >>"$DATA/ansamatweb.cfg"
}

# set_option KEY VALUE: replaces (or adds) one line of $DATA/ansamatweb.cfg.
set_option() {
  local file=$DATA/ansamatweb.cfg
  grep -v "^$1=" "$file" >"$file.tmp" || true
  printf '%s=%s\r\n' "$1" "$2" >>"$file.tmp"
  mv "$file.tmp" "$file"
}

# give_to_programs PATH...: run as root, the paths and all in them belong to nobody, whom
# amw_notify becomes (the owner of its data directory); otherwise nothing. A call the simulator
# adds meanwhile may be gone before its turn.
give_to_programs() {
  [ "$(id -u)" -ne 0 ] || chown -R nobody: "$@" 2>/dev/null || true
}

notify() {
  give_to_programs "$DATA"
  ANSAMAT=$DATA "$BIN/amw_notify" "$@"
}
start_notify() {
  give_to_programs "$DATA"
  ANSAMAT=$DATA "$BIN/amw_notify" 2>>"$WORK/notify.err" &
  NOTIFY_PID=$!
}
stop_notify() {
  [ -n "${NOTIFY_PID:-}" ] || return 0
  kill "$NOTIFY_PID" 2>/dev/null || true
  wait "$NOTIFY_PID" 2>/dev/null || true
  NOTIFY_PID=
}
# kill_notify_after SECONDS: the service started and killed outright (SIGKILL) after SECONDS;
# true when it was still running to be killed.
kill_notify_after() {
  start_notify
  sleep "$1"
  local killed=0
  kill -KILL "$NOTIFY_PID" 2>/dev/null || killed=1
  wait "$NOTIFY_PID" 2>/dev/null || true
  NOTIFY_PID=
  return "$killed"
}

mail_count() { find "$MAILS/new" -type f | wc -l; }
# wait_for_mails N SECONDS: true once N mails are there.
wait_for_mails() {
  local deadline=$((SECONDS + $2))
  while [ "$(mail_count)" -lt "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
# wait_for_calls_mailed N SECONDS: true once N different Message-IDs are there.
wait_for_calls_mailed() {
  local deadline=$((SECONDS + $2))
  while [ "$(mails | jq -r .message_id | sort -u | wc -l)" -lt "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}
# mails: one JSON line per mail received (see mails.py).
mails() { "$PYTHON" "$SUITE/mails.py" "$MAILS" "$DATA"; }

# add_index NUMBER CALLER DATE TIME REC_TIME: an index file the way the machine writes it,
# the caller's bytes as given (printf escapes: \x81 is ü in code page 437).
add_index() {
  printf -- "$2"'\r\n%s\r\n%s\r\n%s\r\nPrivat\r\nCALL%s.WAV\r\n0\r\n0\r\n' "$3" "$4" "$5" "$1" \
    >"$DATA/.CALL$1.tmp"
  mv "$DATA/.CALL$1.tmp" "$DATA/CALL$1.IDX"
}
today() { date '+%d.%m.%Y'; }
now_time() { date '+%H:%M:%S'; }

cleanup() {
  stop_notify
  stop_smtp
}

# link_id INDEX: the id a mail's link gives the call of $DATA/INDEX: the first 16 hex digits of
# the SHA-256 of its number, date, time and caller lines (bytes as on disk) and its recording's
# size (none without a recording time), separated by 0x1F.
link_id() {
  local file=$DATA/$1 line6 size=
  line6=$(sed -n 6p "$file" | tr -d '\r')
  if [ "$(sed -n 4p "$file" | tr -d '\r')" != 0 ]; then
    local wav
    wav=$(ls "$DATA" | grep -i "^${line6:0:8}\.wav$" | head -1 || true)
    [ -z "$wav" ] || size=$(stat -c %s "$DATA/$wav")
  fi
  {
    printf '%s\x1f' "${line6:4:4}"
    sed -n 2p "$file" | tr -d '\r\n'
    printf '\x1f'
    sed -n 3p "$file" | tr -d '\r\n'
    printf '\x1f'
    sed -n 1p "$file" | tr -d '\r\n'
    printf '\x1f%s' "$size"
  } | sha256sum | cut -c1-16
}
