# state.sh: a state file that cannot be saved. Each way of it (a dangling link in place of its
# lock, a full disk, a read-only data directory, a directory in place of the file) (a) before
# two calls arrive: no mail while it lasts, whatever the number of runs, and the exit status
# of the file's fault, then each call once when mended; (b) right after the first call's mail
# was handed over: that mail at most twice, the second call once. The kill test (SIGKILL while
# calls arrive) is in the faults group.
set -euo pipefail
source "$SUITE/lib.sh"
mounted=()
state_cleanup() {
  cleanup
  for disk in "${mounted[@]}"; do umount "$disk" 2>/dev/null || true; done
}
trap state_cleanup EXIT
SMTP_PORT=$(free_port)

# The ways, and the exit status each gives (one line of amw_notify(8)'s table).
unsavable_states=(
  "lock-link 73"
  "full-disk 75"
  "read-only 77"
  "directory 73"
)

# unsavable_set NAME KIND: a mail set that has been run once (its state made); a full-disk set
# lives on a tmpfs of its own. False when the kind cannot be made here.
unsavable_set() {
  new_mail_set "$1"
  stop_smtp
  start_smtp
  set_option notify_attach none
  if [ "$2" = full-disk ]; then
    [ "$(id -u)" -eq 0 ] || return 1
    cp -a "$DATA" "$DATA.copy"
    mount -t tmpfs -o size=4m tmpfs "$DATA" || return 1
    mounted+=("$DATA")
    cp -a "$DATA.copy/." "$DATA/"
  fi
  notify --once 2>/dev/null
}
fault() { bash "$SUITE/state_fault.sh" "$1" "$2" "$DATA"; }
mails_of() { mails | jq -r .message_id | grep -c "CALL$1\." || true; }

for row in "${unsavable_states[@]}"; do
  read -r kind code <<<"$row"
  # (a) Unsavable before the calls arrive.
  if ! unsavable_set "before-$kind" "$kind"; then
    echo "  skip  $kind: needs root for a small tmpfs"
    continue
  fi
  add_index 0200 'Erster Anruf' "$(today)" "$(now_time)" 6
  add_index 0201 'Zweiter Anruf' "$(today)" "$(now_time)" 6
  sleep 2.1
  fault "$kind" break
  codes=""
  for _ in 1 2 3 4; do
    status=0
    notify --once 2>>"$WORK/$kind.err" || status=$?
    codes="$codes$status "
  done
  check "$kind before the calls: no mail in four runs ($(mail_count))" test "$(mail_count)" = 0
  check "... each run exits $code ($codes)" test "$codes" = "$code $code $code $code "
  check "... the reason on standard error" grep -q "$DATA" "$WORK/$kind.err"
  if [ "$kind" = directory ]; then
    check "... the calls list says so" grep -q "New-message mail cannot keep its state" \
      <("$BIN/amw_request" --query "" --remote-addr 127.0.0.1 --data-dir "$DATA" "$BIN/ansamatweb")
  fi
  fault "$kind" mend
  notify --once 2>/dev/null
  check "... mended: each call once ($(mails_of 0200), $(mails_of 0201))" \
    test "$(mails_of 0200) $(mails_of 0201)" = "1 1"

  # (b) Made unsavable by the sendmail command, right after the first call's mail went.
  unsavable_set "after-$kind" "$kind"
  # The sendmail command: msmtp, then the fault, once (a flag that amw_notify's user may make).
  mkdir -p "$WORK/flags" && chmod 777 "$WORK/flags"
  cat >"$WORK/after-$kind.sendmail" <<SCRIPT
msmtp -C $WORK/after-$kind.msmtprc -oi "\$@" || exit
[ -e $WORK/flags/$kind ] && exit
: >$WORK/flags/$kind
bash $SUITE/state_fault.sh $kind break $DATA
SCRIPT
  set_option notify_sendmail "sh $WORK/after-$kind.sendmail"
  add_index 0300 'Erster Anruf' "$(today)" "$(now_time)" 6
  add_index 0301 'Zweiter Anruf' "$(today)" "$(now_time)" 6
  sleep 2.1
  for _ in 1 2 3 4; do notify --once 2>/dev/null || true; done
  first=$(mails_of 0300)
  check "$kind after a hand-over: the mail went once in four runs ($first)" test "$first" = 1
  fault "$kind" mend
  notify --once 2>/dev/null
  check "... mended: that mail at most twice, the second call once ($(mails_of 0300), $(mails_of 0301))" \
    test "$(mails_of 0300)" -le 2 -a "$(mails_of 0301)" = 1
done

# A state file torn inside its first call line, a good copy beside it: read from the copy,
# said in the log, no abort (which under the service is a restart loop).
new_mail_set torn
stop_smtp
start_smtp
notify --once 2>/dev/null
cp -p "$DATA/amw_notify.dat" "$DATA/amw_notify.old"
printf 'amw_notify state 1\r\ncall s\r\nend 1\r\n' >"$DATA/amw_notify.dat"
status=0
notify --once 2>/dev/null || status=$?
check "a state file torn in its first call line: no abort (exit $status)" test "$status" = 0
check "... the good copy used, and the log says so" \
  grep -q "State file amw_notify.dat damaged: its last good copy amw_notify.old is used" "$DATA/ansamatweb.log"

# The calls list also tells when the state file stays behind the newest call (amw_notify not
# keeping up, whatever the cause).
new_mail_set behind
stop_smtp
start_smtp
notify --once 2>/dev/null
touch -d '-20 minutes' "$DATA/amw_notify.dat"
check "a state file 20 minutes behind a new call: the calls list says so" \
  grep -q "New-message mail cannot keep its state" \
  <("$BIN/amw_request" --query "" --remote-addr 127.0.0.1 --data-dir "$DATA" "$BIN/ansamatweb")
touch "$DATA/amw_notify.dat"
check "... and not once it is kept" test "$("$BIN/amw_request" --query "" --remote-addr 127.0.0.1 \
  --data-dir "$DATA" "$BIN/ansamatweb" | grep -c "cannot keep its state")" = 0

[ "$failures" = 0 ]
