#!/bin/sh
# selfcheck.sh: runs amw_simulate into a temporary directory and checks what it made.
# Usage: selfcheck.sh CASE SIMULATOR CHECKER PICDIR
set -eu
case_name=$1 simulate=$2 check=$3 pic_dir=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fails() {  # the command must exit non-zero
  if "$@" >"$work/out" 2>&1; then
    echo "expected a failure: $*"
    exit 1
  fi
}

case $case_name in
demo)
  "$simulate" --dir "$work/demo" --web-config --user demo --password-hash '$6$salt$hash'
  "$check" "$work/demo" --calls 16 --trashcan-calls 2 --log-lines 400 --lengths --web-config "$pic_dir"
  # the call whose files have lower-case names
  test -f "$work/demo/call0007.idx" && test -f "$work/demo/call0007.wav"
  ;;
large)
  # Past 9999 the numbers grow a digit; one seed gives the same bytes.
  "$simulate" --dir "$work/a" --calls 10020 --log-lines 20000 --seed 7 --port-count 6
  "$check" "$work/a" --calls 10020 --log-lines 20000
  "$simulate" --dir "$work/b" --calls 10020 --log-lines 20000 --seed 7 --port-count 6 >/dev/null
  diff -r "$work/a" "$work/b"
  "$simulate" --dir "$work/c" --calls 50 --wav-seconds 1.5 --log-lines 0
  "$check" "$work/c" --calls 50 --log-lines 0 --lengths
  ;;
live)
  "$simulate" --dir "$work/live" >/dev/null
  "$simulate" --dir "$work/live" --add-calls 3 --interval-ms 0 --wav-seconds 1
  "$check" "$work/live" --calls 19 --log-lines 403 --lengths
  # the next free numbers follow the highest one, 0018
  for n in 0019 0020 0021; do test -f "$work/live/CALL$n.IDX"; done
  ;;
refusals)
  "$simulate" --dir "$work/set" >/dev/null
  before=$(ls -lR --time-style=+%s.%N "$work/set" | md5sum)
  fails "$simulate" --dir "$work/set"
  fails "$simulate" --dir "$work/set" --add-calls 1 --calls 5
  after=$(ls -lR --time-style=+%s.%N "$work/set" | md5sum)
  test "$before" = "$after"
  fails "$simulate"
  fails "$simulate" --dir "$work/x" --calls 12x
  fails "$simulate" --dir "$work/x" --port-count 0
  fails "$simulate" --dir "$work/x" --web-config --user demo
  fails "$simulate" --dir "$work/x" --web-config --user "$(printf 'a\nb')" --password-hash x
  test ! -e "$work/x"
  "$simulate" --help | grep -q -- --add-calls
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
echo "selfcheck $case_name: ok"
