# refusals.sh: mail servers and sendmail commands that refuse. One call's refusal never holds
# back another: a recording over the server's size limit goes again without it; a mail refused
# with and without its recording is given up ("not mailed") once another call's mail is
# accepted; a temporary failure of one call waits in its own backoff; a fault of the mail
# settings holds every call, marks none, and says so.
set -euo pipefail
source "$SUITE/lib.sh"
trap cleanup EXIT
SMTP_PORT=$(free_port)

# The refusing servers: what refuses, the exit status, which call (A is 0400, B is 0401).
refusing_servers=(
  "size-limit 69 A"  # the SMTP server's limit of 1 MB, A's recording 1.5 MB
  "sendmail 65 A"    # a sendmail command that refuses A's mails
  "sendmail 75 A"    # ... that cannot hand A's over for now
  "sendmail 78 all"  # ... whose settings are wrong
)
calls_list() {
  "$BIN/amw_request" --query "" --remote-addr 127.0.0.1 --data-dir "$DATA" "$BIN/ansamatweb"
}
mails_of() { mails | jq -r .message_id | grep -c "CALL$1\." || true; }

row=0
for entry in "${refusing_servers[@]}"; do
  read -r refuser code which <<<"$entry"
  row=$((row + 1))
  name="refused-$row"
  what="$refuser $code ($which)"
  new_mail_set "$name"
  stop_smtp
  if [ "$refuser" = size-limit ]; then start_smtp 1000000; else start_smtp; fi
  set_option notify_attach wav
  set_option notify_max_attachment 10240
  notify --once 2>/dev/null  # the first run
  if [ "$refuser" = sendmail ]; then
    pattern=CALL0400
    [ "$which" = all ] && pattern=CALL
    cat >"$WORK/$name.sendmail" <<SCRIPT
mail=\$(cat)
printf '%s' "\$mail" | grep -q "Message-ID: <amw.$pattern" && exit $code
printf '%s\n' "\$mail" | msmtp -C $WORK/$name.msmtprc -oi "\$@"
SCRIPT
    set_option notify_sendmail "sh $WORK/$name.sendmail"
  fi
  wav=$(ls "$DATA" | grep -i '^CALL[0-9]*\.wav$' | head -1)
  head -c 1500000 /dev/urandom >"$DATA/CALL0400.WAV"
  cp "$DATA/$wav" "$DATA/CALL0401.WAV"
  add_index 0400 'Grosse Nachricht' "$(today)" "$(now_time)" 90
  add_index 0401 'Kleine Nachricht' "$(today)" "$(now_time)" 2
  sleep 2.1
  status=0
  notify --once 2>/dev/null || status=$?
  a=$(mails_of 0400) b=$(mails_of 0401)
  case $refuser:$code in
    size-limit:69)
      check "$what: B mailed with its recording ($b)" \
        test "$(mails | jq -r 'select(.message_id | contains("CALL0401.")) | .attachment.type')" = audio/wav
      check "... A mailed once, without it ($a)" test "$a" = 1
      check "... and its mail says why and where to listen" grep -q \
        "The mail with the recording was refused (msmtp exited 69): listen at http://127.0.0.1/cgi-bin/ansamatweb" \
        <<<"$(mails | jq -r 'select(.message_id | contains("CALL0400.")) | .text')"
      ;;
    sendmail:65)
      check "$what: B mailed ($b), A not ($a)" test "$b $a" = "1 0"
      check "... A given up: not mailed, with the reason, on the calls list" grep -q \
        "New-message mail failing since [0-9:]*: call 0400 not mailed: sh exited 65" <(calls_list)
      notify --once 2>/dev/null || true
      check "... and not tried again" \
        test "$(grep -c 'mail for call 0400 not handed over' "$DATA/ansamatweb.log")" = 2
      ;;
    sendmail:75)
      check "$what: B mailed ($b), A waits ($a, exit $status)" test "$b $a $status" = "1 0 75"
      set_option notify_sendmail "msmtp -C $WORK/$name.msmtprc -oi"
      notify --once 2>/dev/null
      check "... A mailed once it can be ($(mails_of 0400)), B not again ($(mails_of 0401))" \
        test "$(mails_of 0400) $(mails_of 0401)" = "1 1"
      ;;
    sendmail:78)
      check "$what: nothing mailed ($a $b), exit $status" test "$a $b $status" = "0 0 75"
      check "... nothing marked" test "$(grep -c '^call \(sent\|unsent\)' "$DATA/amw_notify.dat")" = 0
      check "... the calls list says to check the settings" grep -q \
        "failing since [0-9:]*: check the mail settings: sh exited 78" <(calls_list)
      set_option notify_sendmail "msmtp -C $WORK/$name.msmtprc -oi"
      notify --once 2>/dev/null
      check "... mended: each call once ($(mails_of 0400) $(mails_of 0401))" \
        test "$(mails_of 0400) $(mails_of 0401)" = "1 1"
      ;;
  esac
done

[ "$failures" = 0 ]
