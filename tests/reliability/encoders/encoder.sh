#!/bin/sh
# encoder.sh: the MP3 encoder of the reliability checks, lame with a record of each run.
#
# Called as: encoder.sh WAV MP3. Writes its process id to $AMW_ENC_DIR/started.<pid> and one
# line to $AMW_ENC_DIR/runs; with AMW_ENC_ARGS set, its arguments one a line to that file;
# with AMW_ENC_GATE set (a FIFO), waits until a line can be read from it, so a check can
# hold the encoder while it looks at the processes; then runs lame.
set -e
echo "$$" >"$AMW_ENC_DIR/started.$$"
echo "run $$" >>"$AMW_ENC_DIR/runs"
if [ -n "${AMW_ENC_ARGS:-}" ]; then
  printf '%s\n' "$#" "$@" >"$AMW_ENC_ARGS"
fi
if [ -n "${AMW_ENC_GATE:-}" ]; then
  read -r _ <"$AMW_ENC_GATE"
fi
exec lame --quiet "$1" "$2"
