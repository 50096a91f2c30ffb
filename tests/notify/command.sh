# command.sh: notify_command= beside the mail: apprise posting to an HTTP listener on loopback,
# the words and the clean environment a command gets, a caller's text that stays data, each
# channel failing while the other works, the time limit, and SIGKILL while a command runs.
set -euo pipefail
source "$SUITE/lib.sh"
cleanup_command() {
  cleanup
  [ -z "${HTTP_PID:-}" ] || kill "$HTTP_PID" 2>/dev/null || true
}
trap cleanup_command EXIT
SMTP_PORT=$(free_port)
HTTP_PORT=$(free_port)
RUNS=$WORK/runs
mkdir -p "$RUNS"
chmod 777 "$RUNS"  # the command runs as the data directory's owner
RECORD="$SUITE/record_run.py $RUNS/runs.jsonl"
runs() { [ -f "$RUNS/runs.jsonl" ] && wc -l <"$RUNS/runs.jsonl" || echo 0; }
failure_line() { sed -n 2p "$DATA/amw_notify.dat" | tr -d '\r'; }

# A caller's line that a shell, an option parser or a terminal would take for something else
# (a CR or LF cannot stand inside an index line: control bytes stand for them); \x81 is ü in
# code page 437, \xff a byte that is no UTF-8 on its own (a no-break space there).
hostile='-rf $(touch '"$WORK"'/pwned); rm x;\tA\x1bB M\x81ller \xff'
hostile_utf8='-rf $(touch '"$WORK"'/pwned); rm x; A B Müller '$'\u00a0'

new_mail_set command
start_smtp
"$PYTHON" "$SUITE/http_sink.py" "$HTTP_PORT" "$RUNS/posts.jsonl" &
HTTP_PID=$!
give_to_programs "$RUNS"
sleep 2.1
notify --once  # the first run: the demo's calls are marked

# --- apprise to an HTTP listener: the subject and the caller read back from the post.
set_option notify_command "apprise \"--title=%s\" \"--body=Caller: %c, call %n\" json://127.0.0.1:$HTTP_PORT/amw"
add_index 0901 "$hostile" "$(today)" "$(now_time)" 6
sleep 2.1
notify --once || true
post=$(tail -n 1 "$RUNS/posts.jsonl" 2>/dev/null | jq -r .body)
check "apprise posted the subject" \
  test "$(jq -r .title <<<"$post")" = "New message from $hostile_utf8, 6 s"
check "apprise posted the caller as data" \
  test "$(jq -r .message <<<"$post")" = "Caller: $hostile_utf8, call 0901"
check "the mail went too" test "$(mails | jq -r 'select(.message_id | contains("CALL0901.")) | .subject' | wc -l)" = 1
check "nothing of the caller ran" test ! -e "$WORK/pwned"

# --- The words and the environment: only PATH, HOME, LANG and the AMW_* values.
set_option notify_command "$RECORD --caller=%c -x"
add_index 0902 "$hostile" "$(today)" "$(now_time)" 6
: >"$DATA/CALL0902.WAV"
sleep 2.1
FOREIGN=secret notify --once || true
run=$(tail -n 1 "$RUNS/runs.jsonl")
check "the caller is one word after its fixed text" \
  test "$(jq -c .words <<<"$run")" = "$(jq -cn --arg c "--caller=$hostile_utf8" '[$c, "-x"]')"
check "a clean environment" test "$(jq -r '.env | keys | join(" ")' <<<"$run")" = \
  "AMW_CALLER AMW_DATE AMW_LINK AMW_NO_MESSAGE AMW_NUMBER AMW_RECORDING AMW_SECONDS AMW_SUBJECT AMW_TARGET AMW_TIME AMW_TRANSCRIPT HOME LANG PATH"
# The empty recording holds no message (the suite sets notify_no_message=yes): it says so.
check "the values in UTF-8" test "$(jq -r '.env | [.AMW_CALLER, .AMW_NUMBER, .AMW_SECONDS, .AMW_TARGET, .AMW_NO_MESSAGE] | join("|")' <<<"$run")" = \
  "$hostile_utf8|0902|6|Privat|1"
check "the recording's path" test "$(jq -r .env.AMW_RECORDING <<<"$run")" = "$DATA/CALL0902.WAV"

# --- The command fails while the mail works: tried three times, then not sent, said on the
# failure line; the mail went once.
echo 1 >"$RUNS/status"
give_to_programs "$RUNS"
before=$(runs)
add_index 0903 "Anna" "$(today)" "$(now_time)" 6
sleep 2.1
for _ in 1 2 3 4; do notify --once || true; done
check "a failing command is run three times ($(($(runs) - before)))" test $(($(runs) - before)) = 3
check "and the call is not sent, on the failure line" \
  grep -q "call 0903 not sent: exit status 1, 3 times" <<<"$(failure_line)"
check "its mail went once" test "$(mails | jq -r 'select(.message_id | contains("CALL0903."))' | jq -s length)" = 1

# --- The mail fails while the command works: the command is done once, the mail still waits.
rm -f "$RUNS/status"
set_option notify_sendmail /bin/false
before=$(runs)
add_index 0904 "Bert" "$(today)" "$(now_time)" 6
sleep 2.1
notify --once || true
notify --once || true
check "the command runs once while the mail fails ($(($(runs) - before)))" test $(($(runs) - before)) = 1
check "the mail still waits" grep -q "^try .*0904" "$DATA/amw_notify.dat"
set_option notify_sendmail "msmtp -C $WORK/command.msmtprc -oi"
notify --once || true
check "the mail goes once it can, the command not again" \
  test "$(mails | jq -r 'select(.message_id | contains("CALL0904."))' | jq -s length)/$(($(runs) - before))" = 1/1

# --- The time limit ends the command and the child it started.
set_option notify_command "/bin/sh -c \"sleep 300 & echo \$! >$RUNS/child; wait\""
set_option notify_command_timeout 1
add_index 0905 "Carl" "$(today)" "$(now_time)" 6
sleep 2.1
started=$SECONDS
notify --once || true
child=$(cat "$RUNS/child" 2>/dev/null || echo 0)
check "the time limit ended the run ($((SECONDS - started)) s)" test $((SECONDS - started)) -lt 10
# Ended, or a zombie left to a container's first process that does not reap.
check "and its child" test "$child" != 0 -a "$(ps -o stat= -p "$child" | cut -c1)" != S
check "the log says why" grep -q "still running after 1 s" "$DATA/ansamatweb.log"

# --- SIGKILL while commands run: each call told once by each channel, at most one duplicate
# per kill.
stop_smtp
new_mail_set killed
set_option notify_kinds recordings,voice,data
set_option notify_attach none
set_option notify_command "$RECORD"
echo 0.4 >"$RUNS/sleep"
rm -f "$RUNS/runs.jsonl" "$RUNS/status"
give_to_programs "$RUNS"
start_smtp
sleep 2.1
notify --once || true
calls=10
kills=8
"$BIN/amw_simulate" --dir "$DATA" --add-calls $calls --interval-ms 150 >/dev/null &
adder=$!
for _ in $(seq "$kills"); do
  kill_notify_after "0.$((RANDOM % 7 + 2))" || true
done
wait "$adder"
start_notify
deadline=$((SECONDS + 60))
while [ "$(jq -r .env.AMW_NUMBER "$RUNS/runs.jsonl" | sort -u | wc -l)" -lt $calls ] ||
  [ "$(mails | jq -r .message_id | sort -u | wc -l)" -lt $calls ]; do
  [ $SECONDS -lt $deadline ] || break
  sleep 0.5
done
sleep 1
stop_notify
told=$(jq -r .env.AMW_NUMBER "$RUNS/runs.jsonl")
mailed=$(mails | jq -r .message_id)
check "$kills kills: every call told by the command ($(sort -u <<<"$told" | wc -l) of $calls)" \
  test "$(sort -u <<<"$told" | wc -l)" = $calls
check "$kills kills: every call mailed ($(sort -u <<<"$mailed" | wc -l) of $calls)" \
  test "$(sort -u <<<"$mailed" | wc -l)" = $calls
check "$kills kills: at most one duplicate per kill ($(($(wc -l <<<"$told") - calls)) runs, $(($(wc -l <<<"$mailed") - calls)) mails)" \
  test $(($(wc -l <<<"$told") + $(wc -l <<<"$mailed") - 2 * calls)) -le $kills

[ "$failures" -eq 0 ]
