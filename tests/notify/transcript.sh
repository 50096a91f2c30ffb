# transcript.sh: the transcript of a message, made by a stand-in for transcribe_command=, in the
# mail read back from the SMTP server and in notify_command='s AMW_TRANSCRIPT; a mail that does
# not wait past transcribe_timeout= for a command that hangs; the service killed outright while
# it transcribes: after a restart the call is transcribed once and mailed once.
set -euo pipefail
source "$SUITE/lib.sh"
trap cleanup EXIT
SMTP_PORT=$(free_port)
a_law=(-r 8000 -c 1 -e a-law -b 8)

new_mail_set transcribed
start_smtp
set_option notify_attach none
set_option notify_no_message no
RUNS=$WORK/transcribe-runs
mkdir -p "$RUNS"
chmod 777 "$RUNS"  # the command runs as the data directory's owner
# The stand-in: counts its runs, hangs while $RUNS/hang is there, is slow while $RUNS/slow is.
cat >"$RUNS/stand-in" <<SCRIPT
#!/bin/sh
echo run >>$RUNS/runs
[ ! -e $RUNS/hang ] || { sleep 60 & wait; }
[ ! -e $RUNS/slow ] || sleep 3
printf 'Hallo, hier ist Anna. Ruf mich bitte zur\303\274ck.\n'
SCRIPT
chmod 755 "$RUNS/stand-in"
give_to_programs "$RUNS"
set_option transcribe_command "$RUNS/stand-in"
set_option transcribe_timeout 3
set_option notify_command "$PYTHON $SUITE/record_run.py $RUNS/told.jsonl"
mkdir -m 700 "$DATA/amw_transcripts"  # not a first run: only new messages are transcribed
notify --once 2>/dev/null           # the first run of the mail
espeak-ng -v de -s 150 -w "$WORK/said.wav" "Hallo, hier ist Anna. Ruf mich bitte heute Abend zurück."
sox "$WORK/said.wav" "${a_law[@]}" "$DATA/CALL0700.WAV" sinc 300-3400
sox -n "${a_law[@]}" "$DATA/CALL0701.WAV" synth 0.48 sine 425 pad 0 0.48 repeat 3  # busy tone
add_index 0700 'Anna' "$(today)" "$(now_time)" 5
add_index 0701 'Bernd' "$(today)" "$(now_time)" 4
sleep 2.1
notify --once 2>/dev/null
text_of() { mails | jq -r "select(.message_id | contains(\"CALL$1.\")) | .text"; }
check "the mail opens with the transcript, marked automatic" \
  test "$(text_of 0700 | head -n 4)" = "$(printf 'Transcript (automatic):\nHallo, hier ist Anna. Ruf mich bitte zurück.\n\nNew message from Anna, 5 s')"
check "the command is given it as AMW_TRANSCRIPT" \
  test "$(jq -r 'select(.env.AMW_NUMBER == "0700") | .env.AMW_TRANSCRIPT' "$RUNS/told.jsonl")" = \
  "Hallo, hier ist Anna. Ruf mich bitte zurück."
check "the command is not run for a recording without a message ($(wc -l <"$RUNS/runs") runs)" \
  test "$(wc -l <"$RUNS/runs")" = 1

# A command that hangs: the mail waits for it, and goes once the limit has passed since the
# call settled,
# without a transcript, while the service goes on.
start_notify
sleep 1
touch "$RUNS/hang"
cp "$DATA/CALL0700.WAV" "$DATA/CALL0702.WAV"
add_index 0702 'Carla' "$(today)" "$(now_time)" 5
added=$SECONDS
wait_for_calls_mailed 2 20 || true
waited=$((SECONDS - added))
check "a mail does not wait past the limit for a command that hangs ($waited s)" \
  test "$waited" -le 6 -a "$waited" -ge 2
check "... and says nothing of a transcript" \
  test "$(text_of 0702 | head -n 1)" = "New message from Carla, 5 s"
stop_notify
rm -f "$RUNS/hang"

# Killed outright while the command runs: started again, the call is transcribed once and
# mailed once, with its transcript.
set_option transcribe_timeout 20
touch "$RUNS/slow"
start_notify
sleep 1
cp "$DATA/CALL0700.WAV" "$DATA/CALL0703.WAV"
add_index 0703 'Dora' "$(today)" "$(now_time)" 5
before=$(wc -l <"$RUNS/runs")
deadline=$((SECONDS + 10))
while [ "$(wc -l <"$RUNS/runs")" = "$before" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
kill -KILL "$NOTIFY_PID"
wait "$NOTIFY_PID" 2>/dev/null || true
NOTIFY_PID=
rm -f "$RUNS/slow"
sleep 3.5  # the killed service's command ends on its own
before=$(wc -l <"$RUNS/runs")
start_notify
wait_for_calls_mailed 3 20 || true
sleep 1
stop_notify
check "after the restart the call is transcribed once ($(($(wc -l <"$RUNS/runs") - before)) runs)" \
  test "$(($(wc -l <"$RUNS/runs") - before))" = 1
check "... mailed once" \
  test "$(mails | jq -r 'select(.message_id | contains("CALL0703.")) | .message_id' | wc -l)" = 1
check "... with its transcript" \
  test "$(text_of 0703 | sed -n 2p)" = "Hallo, hier ist Anna. Ruf mich bitte zurück."
check "no span file is left" test ! -e "$DATA/amw_transcripts/.span.wav"

[ "$failures" = 0 ]
