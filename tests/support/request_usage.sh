#!/bin/sh
# request_usage.sh: amw_request's own command line: its help, its usage errors, and --print,
# which shows the environment a program would get and runs nothing.
# Usage: request_usage.sh AMW_REQUEST
set -eu
request=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The help goes to standard output and ends well.
"$request" --help >"$work/out" 2>"$work/err"
grep -q '^usage: amw_request ' "$work/out"
grep -q -- '--data-dir DIR' "$work/out"
test ! -s "$work/err"

# Each usage error: exit 64, one line on standard error naming the fault, nothing on standard
# output (a mistyped option is not taken for the program, whose start would fail with 127).
while IFS='|' read -r arguments says; do
  [ -n "$arguments" ] || continue
  status=0
  # shellcheck disable=SC2086  # the arguments are words of the table
  "$request" $arguments >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" != 64 ] || [ -s "$work/out" ] || ! grep -q -- "$says" "$work/err"; then
    echo "amw_request $arguments: exit $status, expected 64 and \"$says\""
    cat "$work/err"
    exit 1
  fi
done <<'CASES'
--query|--query needs a value
--bogus true|unknown option --bogus
--data-dir /x --qurey status true|unknown option --qurey
--query status|no program to run
CASES

# --print with a program, as a command line is tried first: the environment, the program not
# started.
"$request" --print --data-dir "$work/data" --query status --remote-addr 127.0.0.1 \
  touch "$work/ran" >"$work/out"
grep -qx "ANSAMAT=$work/data" "$work/out"
grep -qx 'QUERY_STRING=status' "$work/out"
grep -qx 'REMOTE_ADDR=127.0.0.1' "$work/out"
test ! -e "$work/ran"
echo "request_usage: ok"
