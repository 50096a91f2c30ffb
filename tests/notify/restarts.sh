# restarts.sh: what holds from one run to the next. What makes two calls two, and one call one: a
# number reused by the same caller in the same minute, and two calls without a four-digit number,
# are each mailed; a call moved away and back is not mailed again; a state file of the version
# before is taken over without a mail and with every mark. The rate limit (20 mails a minute)
# counts across a restart.
set -euo pipefail
source "$SUITE/lib.sh"
trap cleanup EXIT
SMTP_PORT=$(free_port)

new_mail_set identity
start_smtp
set_option notify_attach none
set_option notify_kinds recordings,voice,data
notify --once 2>/dev/null  # the first run
mails_of() { mails | jq -r .message_id | grep -c "CALL$1\." || true; }
minute=$(date '+%H:%M')  # a machine that writes the time without seconds

# Calls that the call number, date, time and caller alone took for one: each is mailed.
head -c 48044 /dev/zero >"$DATA/CALL0500.WAV"
add_index 0500 'Anna' "$(today)" "$minute" 3
sleep 2.1
notify --once 2>/dev/null
rm "$DATA"/CALL0500.*  # deleted, and the machine gives the number again
head -c 96044 /dev/zero >"$DATA/CALL0500.WAV"
add_index 0500 'Anna' "$(today)" "$minute" 6
sleep 2.1
notify --once 2>/dev/null
check "a number reused by the same caller in the same minute: mailed twice ($(mails_of 0500))" \
  test "$(mails_of 0500)" = 2
before=$(mail_count)
add_index A1 'Bernd' "$(today)" "$minute" 0  # line 6 CALLA1.WAV: no four-digit number
sleep 2.1
notify --once 2>/dev/null
add_index A2 'Bernd' "$(today)" "$minute" 0  # a later run: the first is known by then
sleep 2.1
notify --once 2>/dev/null
check "two calls without a four-digit number: two mails ($(($(mail_count) - before)))" \
  test "$(($(mail_count) - before))" = 2

# A call whose date is no date, moved out of the data directory and back (the trashcan and a
# restore): mailed once.
mkdir -p "$WORK/trash"
add_index 0510 'Carla' 'unbekannt' "$minute" 0
sleep 2.1
notify --once 2>/dev/null
mv "$DATA/CALL0510.IDX" "$WORK/trash/"
add_index 0511 'Dieter' "$(today)" "$(now_time)" 0  # its mail saves the state meanwhile
sleep 2.1
notify --once 2>/dev/null
mv "$WORK/trash/CALL0510.IDX" "$DATA/"
notify --once 2>/dev/null
check "an undated call moved away and restored: mailed once ($(mails_of 0510))" \
  test "$(mails_of 0510)" = 1

# 25 calls at once: a run sends 20, and a run started again within the minute none; once the
# minute is over the other 5 go.
new_mail_set rate
stop_smtp
start_smtp
set_option notify_attach none
set_option notify_kinds recordings,voice,data
notify --once 2>/dev/null
for n in $(seq 600 624); do add_index "0$n" "Anrufer $n" "$(today)" "$(now_time)" 0; done
sleep 2.1
window_start=$SECONDS
notify --once 2>/dev/null
notify --once 2>/dev/null
check "25 calls, two runs within a minute: 20 mails ($(mail_count))" test "$(mail_count)" = 20
sleep $((62 - (SECONDS - window_start)))
notify --once 2>/dev/null
check "... the other 5 once the minute is over ($(mail_count))" test "$(mail_count)" = 25

# The version before kept each call by number, date, time and caller ("call <mark>
# <identity>"): such a state, with one line for the two calls that shared an identity and one
# for a call gone, is taken over by the next run, which mails nothing and keeps every mark.
new_mail_set upgrade
stop_smtp
start_smtp
set_option notify_kinds recordings,voice,data
set_option notify_attach none
add_index A1 'Bernd' "$(today)" "$minute" 0
add_index A2 'Bernd' "$(today)" "$minute" 0
sleep 2.1
"$PYTHON" - "$DATA" <<'SCRIPT'
import os, re, sys
data = sys.argv[1]
def escaped(text):
    return b"".join(b"\\\\" if c == 0x5C else b"\\x%02x" % c if c < 0x20 or c == 0x7F
                    else bytes([c]) for c in text)
identities = set()
for name in sorted(os.listdir(data)):
    if not name.lower().endswith(".idx"):
        continue
    lines = open(os.path.join(data, name), "rb").read().split(b"\r\n")
    number = re.match(rb"CALL([0-9]{4})(\.|$)", lines[5])
    identities.add(b"\x1f".join([number.group(1) if number else b"", lines[1], lines[2], lines[0]]))
lines = [b"call sent " + escaped(i) for i in sorted(identities)]
lines.append(b"call sent " + escaped(b"0999\x1f01.01.2027\x1f09:00:00\x1fGone"))
with open(os.path.join(data, "amw_notify.dat"), "wb") as state:
    state.write(b"".join(l + b"\r\n" for l in [b"amw_notify state 1"] + lines +
                         [b"end %d" % len(lines)]))
SCRIPT
calls=$(ls "$DATA" | grep -ci '\.idx$')
notify --once 2>/dev/null
notify --once 2>/dev/null
check "a state of the version before: no mail ($(mail_count))" test "$(mail_count)" = 0
check "... the state file now of the new version" \
  test "$(head -1 "$DATA/amw_notify.dat" | tr -d '\r')" = "amw_notify state 2"
check "... every call there marked, both that shared an identity, the one gone kept" \
  test "$(grep -c '^call sent' "$DATA/amw_notify.dat")" = "$((calls + 1))"
check "... and the log says so" \
  grep -q "State file amw_notify.dat of the previous version: $calls calls there keep their marks" \
  "$DATA/ansamatweb.log"

[ "$failures" = 0 ]
