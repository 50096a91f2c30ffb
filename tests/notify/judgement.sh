# judgement.sh: each recording judged once, and the mail that knows it. A recording of spoken
# words is mailed as a message; a busy tone is not mailed by default, marked all the same, and
# with notify_no_message=yes mailed as "No message from X, 4 s". The service killed again and
# again while it judges the recordings there: each has one result, none lost, and at most the
# one in progress at each kill judged again. --once on 10,000 judged calls opens no recording.
# notify_command= goes as the mail: not for the busy tone by default, with AMW_NO_MESSAGE=1
# and the mail's subject once it is asked for.
set -euo pipefail
source "$SUITE/lib.sh"
trap cleanup EXIT
SMTP_PORT=$(free_port)
a_law=(-r 8000 -c 1 -e a-law -b 8)

new_mail_set judged
start_smtp
set_option notify_no_message no
set_option notify_attach none
RUNS=$WORK/runs
mkdir -p "$RUNS"
chmod 777 "$RUNS"  # the command runs as the data directory's owner
give_to_programs "$RUNS"
set_option notify_command "$PYTHON $SUITE/record_run.py $RUNS/runs.jsonl"
notify --once 2>/dev/null  # the first run
espeak-ng -v de -s 150 -w "$WORK/said.wav" "Hallo, hier ist Anna. Ruf mich bitte heute Abend zurück."
sox "$WORK/said.wav" "${a_law[@]}" "$DATA/CALL0700.WAV" sinc 300-3400
# The busy tone of German lines: 425 Hz, 480 ms on and off, 4 s.
sox -n "${a_law[@]}" "$DATA/CALL0701.WAV" synth 0.48 sine 425 pad 0 0.48 repeat 3
add_index 0700 'Anna' "$(today)" "$(now_time)" 5
add_index 0701 'Bernd' "$(today)" "$(now_time)" 4
sleep 2.1
notify --once 2>/dev/null
subject_of() { mails | jq -r "select(.message_id | contains(\"CALL$1.\")) | .subject"; }
check "spoken words are mailed as a message ($(subject_of 0700))" \
  test "$(subject_of 0700)" = "New message from Anna, 5 s"
check "a busy tone is not mailed by default" test -z "$(subject_of 0701)"
check "... and is marked as handled" grep -q '^call seen [0-9]* 0701\\x1f' "$DATA/amw_notify.dat"
check "... its result kept with its reason" \
  grep -q '^judged no_message tone [0-9]* 0 0 0701\\x1f' "$DATA/amw_judged.dat"
# Each command run for the calls above as "number|AMW_NO_MESSAGE|AMW_SUBJECT".
told() {
  jq -r '.env | select(.AMW_NUMBER | startswith("070")) | [.AMW_NUMBER, .AMW_NO_MESSAGE, .AMW_SUBJECT] | join("|")' \
    "$RUNS/runs.jsonl" | sort
}
check "the command runs for the message alone ($(told | tr '\n' ' '))" \
  test "$(told)" = "0700|0|New message from Anna, 5 s"
set_option notify_no_message yes
cp "$DATA/CALL0701.WAV" "$DATA/CALL0702.WAV"
add_index 0702 'Carla' "$(today)" "$(now_time)" 4
sleep 2.1
notify --once 2>/dev/null
check "notify_no_message=yes mails it, saying so ($(subject_of 0702))" \
  test "$(subject_of 0702)" = "No message from Carla, 4 s"
check "... and runs the command for it, saying so" \
  test "$(told | tail -n 1)" = "0702|1|No message from Carla, 4 s"
notify --once 2>/dev/null
check "a run with nothing new judges nothing again" \
  test "$(grep -c 'Recording of call 070[0-2] judged' "$DATA/ansamatweb.log")" = 3
stop_smtp

# Killed while it judges the recordings of the first run, again and again.
new_mail_set kills --calls 40 --wav-seconds 3
sleep 2.1  # settled, so that each first run marks them at once
kills=0
# The calls whose identity ends with a recording's size.
recordings() {
  grep -a '^call ' "$DATA/amw_notify.dat" 2>/dev/null | tr -d '\r' | grep -vc '\\x1f$' || true
}
results() { grep -c '^judged ' "$DATA/amw_judged.dat" 2>/dev/null || true; }
deadline=$((SECONDS + 120))
while [ "$(recordings)" = 0 ] || [ "$(results)" -lt "$(recordings)" ]; do
  [ $SECONDS -lt $deadline ] || break
  kill_notify_after "0.$((RANDOM % 6 + 2))" && kills=$((kills + 1))
done
judged=$(grep -c 'Recording of call .* judged' "$DATA/ansamatweb.log" || true)
check "each of the $(recordings) recordings has a result after $kills kills" \
  test "$(results)" = "$(recordings)"
check "... exactly one" \
  test "$(tr -d '\r' <"$DATA/amw_judged.dat" | LC_ALL=C sed -n 's/^judged [a-z_]* [a-z_]* [0-9]* [0-9]* [0-9]* //p' |
    sort | uniq -d | wc -l)" = 0
check "... and at most one judged again at each kill ($judged judgements)" \
  test "$judged" -le $(($(recordings) + kills))

# 10,000 calls, every recording judged, nothing new: a run opens no recording.
new_mail_set many --calls 10000
notify --once 2>/dev/null
check "the first run judges some of them, not all at once" \
  test "$(grep -c 'Recording of call .* judged' "$DATA/ansamatweb.log")" = 20
{
  echo 'amw_judged 1'
  tr -d '\r' <"$DATA/amw_notify.dat" | LC_ALL=C \
    sed -n 's/^call [a-z]* [0-9]* \(.*[0-9]\)$/judged message speech 1000 0 1000 \1/p'
} >"$DATA/amw_judged.tmp"
echo "end $(($(wc -l <"$DATA/amw_judged.tmp") - 1))" >>"$DATA/amw_judged.tmp"
mv "$DATA/amw_judged.tmp" "$DATA/amw_judged.dat"
give_to_programs "$DATA"
# The indexes the first run met younger than the settling time had no signature to keep yet:
# this run keeps theirs.
notify --once 2>/dev/null
ANSAMAT=$DATA strace -f -e trace=open,openat -o "$WORK/opens.txt" "$BIN/amw_notify" --once \
  2>/dev/null
check "--once on 10,000 judged calls opens no recording ($(grep -ci '\.wav"' "$WORK/opens.txt") opens)" \
  test "$(grep -ci '\.wav"' "$WORK/opens.txt")" = 0
check "... and no index, every one known by its signature ($(grep -ci '\.idx"' "$WORK/opens.txt") opens)" \
  test "$(grep -ci '\.idx"' "$WORK/opens.txt")" = 0

[ "$failures" = 0 ]
