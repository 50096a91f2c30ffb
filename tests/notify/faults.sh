# faults.sh: the SMTP server down (retried, mailed when it is back, the calls list tells the
# owner meanwhile), amw_notify killed with SIGKILL at random points while calls arrive (no call
# lost, at most one duplicate per kill, counted by Message-ID), a caller name with CR LF,
# quotes and umlauts, a recording over notify_max_attachment, the state file removed or damaged.
set -euo pipefail
source "$SUITE/lib.sh"
trap cleanup EXIT
SMTP_PORT=$(free_port)

calls_list() {
  "$BIN/amw_request" --query "" --remote-addr 127.0.0.1 --data-dir "$DATA" "$BIN/ansamatweb"
}

# --- The SMTP server down: the hand-over fails, is logged and told, and is made up for.
new_mail_set down
set_option notify_kinds recordings,voice,data
set_option notify_attach none
start_smtp
notify --once  # the first run
stop_smtp
add_index 0100 'Anna M\x81ller (0301234567)' "$(today)" "$(now_time)" 6
sleep 2.1
code=0
notify --once 2>/dev/null || code=$?
check "SMTP down: --once says so (exit $code)" test "$code" = 75
check "SMTP down: logged" grep -q "Error - New-message mail for call 0100 not handed over: msmtp exited" \
  "$DATA/ansamatweb.log"
check "SMTP down: the calls list shows one line" \
  test "$(calls_list | grep -c 'New-message mail failing since [0-9:]*: msmtp exited')" = 1
start_notify
sleep 0.5
start_smtp
# The watching service waits for its backoff (1 min); cron's --once tries at once.
stop_notify
notify --once
check "SMTP back: the call is mailed, once" \
  test "$(mails | jq -r .message_id | grep -c 'CALL0100\.')" = 1
check "SMTP back: the calls list line is gone" \
  test "$(calls_list | grep -c 'New-message mail failing')" = 0

# --- A caller name with CR LF, quotes and umlauts: one header each, nothing added.
printf 'Dr. \x94 "M\x81ller" <evil@example.com>\r\nBcc: victim@example.com\r\n\r\n0\r\nPrivat\r\nCALL0101.WAV\r\n0\r\n0\r\n' \
  >"$DATA/.CALL0101.tmp"
mv "$DATA/.CALL0101.tmp" "$DATA/CALL0101.IDX"
add_index 0102 '=?UTF-8?B?SGFjaw==?= Subject: x\x0bBcc: y@z' "$(today)" "$(now_time)" 0
sleep 2.1
notify --once
headers='["From","To","Subject","Date","Message-ID","MIME-Version","X-Mailer","Content-Type"]'
injected=$(mails | jq -c "select(.message_id | test(\"CALL010[12]\")) | select(.headers != $headers)" | wc -l)
check "a caller with CR LF, quotes, control bytes adds no header" test "$injected" = 0
check "... nor a recipient" \
  test "$(mails | jq -r '.envelope | join(",")' | sort -u)" = "owner@example.org,second@example.net"
subject=$(mails | jq -r 'select(.message_id | contains("CALL0101.")) | .subject')
check "... and its umlauts and quotes arrive in UTF-8 ($subject)" \
  test "$subject" = 'New call from Dr. ö "Müller" <evil@example.com>'
check "the encoded-word look-alike stays text" \
  test "$(mails | jq -r 'select(.message_id | contains("CALL0102.")) | .subject')" = \
  'New call from =?UTF-8?B?SGFjaw==?= Subject: x Bcc: y@z'

# --- A call older than 7 days when first seen (a restored backup): marked, not mailed.
add_index 0120 'Alte Nachricht' '01.01.2020' '10:00:00' 0
touch -d '-8 days' "$DATA/CALL0120.IDX"  # a restored backup keeps its files' times
# A machine whose clock was reset: dated long ago, written a moment ago, and mailed.
add_index 0121 'Uhr verstellt' '01.01.2000' '00:01:00' 0
sleep 2.1
notify --once
check "a call dated 01.01.2000 that just arrived is mailed" \
  test "$(mails | jq -r .message_id | grep -c 'CALL0121\.')" = 1
check "a call older than 7 days is not mailed" \
  test "$(mails | jq -r .message_id | grep -c 'CALL0120\.')" = 0
check "... and the log says so once" \
  test "$(grep -c '1 calls older than 7 days when first seen marked as seen' "$DATA/ansamatweb.log")" = 1

# --- A recording over notify_max_attachment: the mail says so and carries none.
set_option notify_attach wav
set_option notify_max_attachment 1
add_index 0110 'Lange Nachricht' "$(today)" "$(now_time)" 2
cp "$DATA/$(ls "$DATA" | grep -i '^CALL[0-9]*\.wav$' | head -1)" "$DATA/CALL0110.WAV"
sleep 2.1
notify --once
big=$(mails | jq -c 'select(.message_id | contains("CALL0110."))')
check "an oversize recording is not attached" test "$(jq -r .attachment <<<"$big")" = null
check "... and the mail says why" grep -q "larger than notify_max_attachment" <<<"$(jq -r .text <<<"$big")"
set_option notify_max_attachment 10240

# --- The state file removed, then damaged: the last good copy is used, loudly; the calls
# mailed before are not mailed again (beyond the last one).
count_before=$(mail_count)
rm "$DATA/amw_notify.dat"
add_index 0103 'Nach dem Verlust' "$(today)" "$(now_time)" 0
sleep 2.1
notify --once
check "state file lost: the log says the last good copy is used" \
  grep -q "State file amw_notify.dat lost: its last good copy amw_notify.old is used" "$DATA/ansamatweb.log"
new_mails=$(($(mail_count) - count_before))
check "state file lost: the new call mailed, at most one old one again ($new_mails mails)" \
  test "$new_mails" -ge 1 -a "$new_mails" -le 2
check "... the new call among them" test "$(mails | jq -r .message_id | grep -c 'CALL0103\.')" = 1
count_before=$(mail_count)
head -c 40 "$DATA/amw_notify.dat" >"$DATA/amw_notify.dat.cut" && mv "$DATA/amw_notify.dat.cut" "$DATA/amw_notify.dat"
notify --once
check "state file damaged: the log says so" grep -q "State file amw_notify.dat damaged" "$DATA/ansamatweb.log"
check "state file damaged: no flood of old calls ($(($(mail_count) - count_before)) mails)" \
  test $(($(mail_count) - count_before)) -le 1

# --- Killed with SIGKILL at random points while calls arrive.
kills=${AMW_LONG:+100}
kills=${kills:-20}
stop_smtp
new_mail_set killed
set_option notify_kinds recordings,voice,data
set_option notify_attach none
start_smtp
sleep 2.1  # the demo set settled: the first run marks it all
notify --once
"$BIN/amw_simulate" --dir "$DATA" --add-calls $((kills * 2)) --interval-ms 120 >/dev/null &
adder=$!
for _ in $(seq "$kills"); do
  kill_notify_after "0.$((RANDOM % 5))$((RANDOM % 10))" || true
done
wait "$adder"
start_notify
calls=$((kills * 2))
# At most 20 mails a minute, counted across the restarts, duplicates too: 40 calls and the
# duplicates of 20 kills may take three minutes.
wait_for_calls_mailed "$calls" 200 || true
sleep 1
stop_notify
ids=$(mails | jq -r .message_id)
mailed=$(sort -u <<<"$ids" | wc -l)
duplicates=$(($(wc -l <<<"$ids") - mailed))
check "$kills kills: every one of $calls calls mailed ($mailed)" test "$mailed" = "$calls"
check "$kills kills: at most one duplicate per kill ($duplicates)" test "$duplicates" -le "$kills"
check "$kills kills: the state file is whole" grep -qx "end $((calls + 16))" <(tr -d "\r" <"$DATA/amw_notify.dat")

# --- Files it may not open: a permanent fault, which a restart of the service cannot mend.
new_mail_set rights
notify --once 2>/dev/null
# A lock file that its user may not open (root's, as a hand run as root once left it).
rm -f "$DATA/.amw_notify.lock"
: >"$DATA/.amw_notify.lock"
chmod 000 "$DATA/.amw_notify.lock"
[ "$(id -u)" -ne 0 ] || chown root: "$DATA/.amw_notify.lock"
code=0
if [ "$(id -u)" -ne 0 ]; then
  err=$(ANSAMAT=$DATA "$BIN/amw_notify" --once 2>&1) || code=$?
else
  err=$(notify --once 2>&1) || code=$?
fi
check "a lock it may not open: exit 77 ($code), not 75 for ever" test "$code" = 77
check "... naming the lock file" grep -qF "Cant open .amw_notify.lock: Permission denied" <<<"$err"
if [ "$(id -u)" -eq 0 ]; then
  # Started as root on a data directory that root owns, it takes no file there.
  chown -R root: "$DATA"
  rm -f "$DATA/.amw_notify.lock"
  before=$(ls -la "$DATA")
  code=0
  err=$(ANSAMAT=$DATA "$BIN/amw_notify" --once 2>&1) || code=$?
  check "as root on root's data directory: exit 77 ($code)" test "$code" = 77
  check "... naming the directory and how to run it" \
    grep -qF "$DATA/ belongs to root: run it as the web server's user: runuser -u www-data -- amw_notify" <<<"$err"
  check "... and no file made" test "$(ls -la "$DATA")" = "$before"
else
  echo "  skip  as root on root's data directory: the suite does not run as root"
fi

[ "$failures" = 0 ]
