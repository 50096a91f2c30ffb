# mail.sh: the main paths: the sample mail, the first run, calls added while amw_notify watches
# (each mailed exactly once, a reused number again, an index written in two writes not read
# half-written), the mail's headers, subject and attachment compared with the files on disk.
set -euo pipefail
source "$SUITE/lib.sh"
trap cleanup EXIT
SMTP_PORT=$(free_port)

new_mail_set watched
start_smtp

# --test: one sample mail to the configured addresses, the recipients given as arguments.
notify --test >"$WORK/test.out"
check "--test reports the hand-over" grep -q "exited 0" "$WORK/test.out"
check "--test mail arrives, to both recipients" \
  test "$(mails | jq -r 'select(.subject == "Test message from amw_notify") | .envelope | join(" ")')" = \
  "owner@example.org second@example.net"
rm -f "$MAILS"/new/*

# The first run marks the calls already there and mails nothing.
notify --once
check "first run mails nothing" test "$(mail_count)" = 0
check "first run marks every call there" \
  test "$(grep -c '^call seen' "$DATA/amw_notify.dat")" = "$(ls "$DATA" | grep -ci '\.idx$')"

set_option notify_kinds recordings,voice,data
start_notify
sleep 0.3
"$BIN/amw_simulate" --dir "$DATA" --add-calls 6 --interval-ms 150 >/dev/null
wait_for_mails 6 20 || true
sleep 1  # nothing more may come
check "six calls added, six mails" test "$(mail_count)" = 6
check "no mail twice" test "$(mails | jq -r .message_id | sort | uniq -d | wc -l)" = 0
check "no parser defects" test "$(mails | jq -c 'select(.defects != [])' | wc -l)" = 0

# Each mail against its index: subject, text part; an MP3 attachment is the MP3 on disk, made
# once, which playback then sends as it is.
bad=0
while IFS= read -r mail; do
  number=$(jq -r '.message_id | split(".")[1]' <<<"$mail")
  index=$(ls "$DATA" | grep -i "^$number\.idx$")
  caller=$(sed -n 1p "$DATA/$index" | tr -d '\r' | iconv -f CP437 -t UTF-8)
  rec=$(sed -n 4p "$DATA/$index" | tr -d '\r')
  subject=$(jq -r .subject <<<"$mail")
  case $rec in
    0) expected_start="New " ;;
    *) expected_start="New message from $caller, $rec s" ;;
  esac
  # A tune without a word is mailed as a recording without a message.
  [ "$rec" = 0 ] || [[ $subject != "No message from $caller, "*" s" ]] || expected_start="No "
  [[ $subject == "$expected_start"* ]] || { echo "    $number: subject $subject" >&2; bad=$((bad + 1)); }
  if [ "$rec" != 0 ] && [ "$(sed -n 8p "$DATA/$index" | tr -d '\r')" = 0 ]; then
    [ "$(jq -r .attachment.same_as <<<"$mail")" = "$number.MP3" ] ||
      { echo "    $number: attachment $(jq -c .attachment <<<"$mail")" >&2; bad=$((bad + 1)); }
    [ "$(jq -r .attachment.filename <<<"$mail")" = "$number.mp3" ] || bad=$((bad + 1))
    [[ $(jq -r .attachment.shown_name <<<"$mail") == "${caller//\//_} "* ]] || bad=$((bad + 1))
  fi
  link="http://127.0.0.1/cgi-bin/ansamatweb?call=${number#CALL}&id=$(link_id "$index")"
  grep -qxF "Calls list: $link" <<<"$(jq -r .text <<<"$mail")" ||
    { echo "    $number: no link $link" >&2; bad=$((bad + 1)); }
  # The link, followed through the program, lands on the call's row of its page.
  location=$("$BIN/amw_request" --query "${link#*\?}" --remote-addr 127.0.0.1 --data-dir "$DATA" \
    "$BIN/ansamatweb" | tr -d '\r' | sed -n 's/^Location: //p')
  page=${location#*\?}
  [[ $location == *"#call${number#CALL}" ]] &&
    "$BIN/amw_request" --query "${page%%#*}" --remote-addr 127.0.0.1 --data-dir "$DATA" \
      "$BIN/ansamatweb" | grep -q "<tr id=\"call${number#CALL}\"" ||
    { echo "    $number: the link leads to $location" >&2; bad=$((bad + 1)); }
done < <(mails)
check "subjects, attachments and links match the calls on disk ($bad wrong)" test "$bad" = 0
made=$(grep -c "amw_notify - MP3 do not exist - creating" "$DATA/ansamatweb.log" || true)
mp3s=$(ls "$DATA" | grep -ci '^CALL[0-9]*\.mp3$' || true)
check "each MP3 made once, kept for playback ($made made, $mp3s there)" test "$made" = "$mp3s"
# The simulator's calls are of random kinds: six of them may bring no recording at all.
first_mp3=$(ls "$DATA" | grep -i '^CALL[0-9]*\.mp3$' | head -1 || true)
if [ -n "$first_mp3" ]; then
  number=${first_mp3:4:4}
  "$BIN/amw_request" --query "play_mp3=$number" --remote-addr 127.0.0.1 --data-dir "$DATA" \
    "$BIN/ansamatweb" >"$WORK/played"
  check "playback sends the MP3 the mail carried" \
    cmp -s <(tail -c "$(stat -c %s "$DATA/$first_mp3")" "$WORK/played") "$DATA/$first_mp3"
fi

# A number the machine reuses after a delete is a new call; a heard flag changed is not.
last=$(ls "$DATA" | grep -i '^CALL[0-9]*\.idx$' | sort -f | tail -1)
number=${last:4:4}
before=$(mail_count)
"$BIN/amw_request" --query "change=$number" --remote-addr 127.0.0.1 --data-dir "$DATA" \
  "$BIN/ansamatweb" >/dev/null
sleep 1
check "a heard flag changed mails nothing" test "$(mail_count)" = "$before"
rm -f "$DATA/CALL$number".*
add_index "$number" 'Neuer Anrufer' "$(today)" "$(now_time)" 0
wait_for_mails $((before + 1)) 10 || true
check "a reused number is mailed again" \
  test "$(mails | jq -r .message_id | grep -c "CALL$number\.")" = 2

# An index written in place in two writes, 2.5 s apart: mailed once, after the second write,
# with the lines of the second half (the target) in it.
before=$(mail_count)
"$BIN/amw_simulate" --dir "$DATA" --add-calls 1 --index-pause-ms 2500 >/dev/null &
writer=$!
sleep 1.5
check "a half-written index is not mailed" test "$(mail_count)" = "$before"
wait "$writer"
wait_for_mails $((before + 1)) 10 || true
last=$(ls "$DATA" | grep -i '^CALL[0-9]*\.idx$' | sort -f | tail -1)
target=$(sed -n 5p "$DATA/$last" | tr -d '\r' | iconv -f CP437 -t UTF-8)
text=$(mails | jq -r "select(.message_id | contains(\"${last%.*}.\")) | .text")
check "the index written in two writes is mailed whole (${last%.*}, $target)" \
  grep -q "Target:  $target" <<<"$text"
sleep 1
check "... and once" test "$(mail_count)" = $((before + 1))

# A call deleted before it settled is not mailed.
before=$(mail_count)
"$BIN/amw_simulate" --dir "$DATA" --add-calls 1 --index-pause-ms 1500 >/dev/null &
writer=$!
sleep 0.5
last=$(ls "$DATA" | grep -i '^CALL[0-9]*\.idx$' | sort -f | tail -1)
rm -f "$DATA/${last%.*}".*
wait "$writer"
sleep 3
check "a call deleted before its mail is not mailed" test "$(mail_count)" = "$before"

stop_notify
check "the log names amw_notify and holds no settings lines" \
  bash -c "! grep -q 'amw_notify - notify_' '$DATA/ansamatweb.log'"

# A WAV attachment is the recording byte for byte.
set_option notify_attach wav
start_notify
sleep 0.3
before=$(mail_count)
until [ "$(mail_count)" -gt "$before" ]; do
  "$BIN/amw_simulate" --dir "$DATA" --add-calls 1 --interval-ms 0 >/dev/null
  wait_for_mails $((before + 1)) 5 || true
done
sleep 0.5
stop_notify
wav=$(mails | tail -1 | jq -r '.attachment.same_as // "none"')
type=$(mails | tail -1 | jq -r '.attachment.type // "none"')
rec=$(mails | tail -1 | jq -r '.subject')
if [[ $rec == "New message"* || $rec == "No message"* ]]; then
  check "notify_attach=wav: the recording itself, audio/wav ($wav, $type)" \
    test "${wav#*.}/$type" = "WAV/audio/wav"
fi

# Without notify_mail_from= the sender is amw_notify@ the host's name. When that name has no
# domain, --test and the service's start warn once that mail servers may refuse it, naming
# the setting (a reload says it no more); the mail still goes. The unit tests give both kinds
# of name; here the machine's own decides.
set_option notify_mail_from ''
case $(hostname) in *.*) warnings=0 ;; *) warnings=1 ;; esac
warning='has no domain and mail servers may refuse it; set notify_mail_from='
notify --test >"$WORK/default-sender.out" 2>"$WORK/default-sender.err"
check "--test with the default sender hands the mail over" grep -q "exited 0" "$WORK/default-sender.out"
check "--test warns $warnings time(s) that the default sender has no domain" \
  test "$(grep -c -- "$warning" "$WORK/default-sender.err")" = "$warnings"
starts=$(grep -c "amw_notify started" "$DATA/ansamatweb.log" || true)
start_notify
deadline=$((SECONDS + 10))
while [ "$(grep -c "amw_notify started" "$DATA/ansamatweb.log" || true)" = "$starts" ] &&
  [ $SECONDS -lt $deadline ]; do
  sleep 0.1
done
kill -HUP "$NOTIFY_PID"
sleep 0.5
stop_notify
check "the service warns $warnings time(s) at its start, not again at a reload" \
  test "$(grep -c -- "$warning" "$DATA/ansamatweb.log")" = "$warnings"
set_option notify_mail_from amw@example.org

# GATEWAY_INTERFACE set: refused, as no CGI program.
check "run as a CGI program: refused" \
  bash -c "! GATEWAY_INTERFACE=CGI/1.1 ANSAMAT='$DATA' '$BIN/amw_notify' --once 2>/dev/null"
# A wrong address is refused at start with a message naming the line.
set_option notify_mail_to 'owner@example.org, -oQ/tmp/x'
check "a wrong address is refused at start" \
  bash -c "ANSAMAT='$DATA' '$BIN/amw_notify' --once 2>&1 | grep -q 'notify_mail_to=.*local@domain'"

[ "$failures" = 0 ]
