# answers.sh: the second round of attacks on the programs: every answer whole, aimed at what it
# names, and true. Each case is one reproduction of a fault found by attacking: a hostile file
# planted in the data directory, a hostile request, or a configuration with a value left empty.
# A case sets WHY to what went wrong; empty is right.
set -uo pipefail
source "$SUITE/lib.sh"

# The simulator's data directory, with an encoder that notes each run in $WORK/encoder.runs, so
# that a case sees whether a request ran it.
answers_template() {
  new_data_dir answers_template
  ENCODER=$WORK/encoder.sh
  printf '#!/bin/sh\necho run >>%q\ncp "$1" "$2"\n' "$WORK/encoder.runs" >"$ENCODER"
  chmod +x "$ENCODER"
  set_web_option mp3_encoder "$ENCODER"
  TEMPLATE=$DATA
}

# ask PROGRAM QUERY [VAR=value...]: runs the request; OUT, ERR and STATUS hold its answer, and
# WHY notes an exit code or an error line, which no case may give.
ask() {
  cgi "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(tr -d '\0' <"$WORK/out")
  [ "$STATUS" -eq 0 ] || WHY+="exit $STATUS: $(head -c 150 "$WORK/err"); "
  [ -s "$WORK/err" ] && [ "$STATUS" -eq 0 ] && WHY+="errors: $(head -c 150 "$WORK/err"); "
  [ -s "$WORK/out" ] || WHY+="no answer; "
}

expect_in_answer() { [[ $OUT == *"$1"* ]] || WHY+="the answer lacks \"$1\"; "; }
expect_not_in_answer() { [[ $OUT != *"$1"* ]] || WHY+="the answer holds \"$1\"; "; }
expect_logged() { grep -qF -- "$1" "$DATA/ansamatweb.log" || WHY+="no log line \"$1\"; "; }
# A Location header of the answer, CR removed.
location() { sed -n 's/^Location: //p' "$WORK/out" | tr -d '\r'; }

# An index file of a voice call with a recording; line 6 as given.
index_file() {
  printf 'Caller\r\n22.12.2026\r\n10:00:00\r\n5\r\nPrivat\r\n%s\r\n0\r\n0\r\n' "$2" >"$1"
}

# --- the cases -------------------------------------------------------------------------------

# Item 1: mkdir ansamat.cfg, then the options page: exit 21, the page cut after its first row.
case_options_page_on_a_directory() {
  rm -f "$DATA/ansamat.cfg" && mkdir "$DATA/ansamat.cfg"
  ask amw_config ""
  expect_in_answer "Warning !!! - Cant open ansamat.cfg !!!"
  expect_logged "Error - Cant open ansamat.cfg !"
}

# Item 2: mkdir sortrule.sem.<client>, then a filter change: exit 21, no answer, no log line.
case_sort_rules_on_a_directory() {
  mkdir "$DATA/sortrule.sem.$ADDR"
  ask ansamatweb "sorting=&display=voice&target=Privat"
  expect_in_answer "Warning !!! - "
  expect_logged " - Error - "
}

# Item 3: trashcan_path= empty; trashcan mode switched on, then deletecall=0051 deleted
# CALL0051.* of the program's current directory and made .callindex.lock there.
case_no_trashcan_never_the_current_directory() {
  local cwd=$WORK/current before
  rm -rf "$cwd" && mkdir -p "$cwd"
  index_file "$cwd/CALL0051.IDX" CALL0051.WAV
  printf 'RIFF' >"$cwd/CALL0051.WAV"
  index_file "$DATA/CALL0051.IDX" CALL0051.WAV
  set_web_option trashcan_path ""
  before=$(snapshot "$cwd")
  (cd "$cwd" && ask ansamatweb trashcan && printf '%s' "$OUT" >"$WORK/switch")
  OUT=$(cat "$WORK/switch" 2>/dev/null)
  expect_in_answer "No trashcan configured"
  [ -e "$DATA/trashcan.sem" ] && WHY+="the switch made trashcan.sem; "
  # A semaphore left from when there was a trashcan switches nothing either.
  : >"$DATA/trashcan.sem"
  (cd "$cwd" && cgi ansamatweb deletecall=0051 >/dev/null 2>&1 && cgi ansamatweb "" >"$WORK/out" 2>&1)
  [ "$(snapshot "$cwd")" = "$before" ] || WHY+="the current directory changed: $(snapshot "$cwd" | tr '\n' ' '); "
  [ -e "$DATA/CALL0051.IDX" ] && WHY+="the data directory's CALL0051 was not the one deleted; "
  grep -q 'TRASHCAN' "$WORK/out" && WHY+="the list is in trashcan mode; "
  [ -e "$DATA/trashcan.sem" ] || WHY+="trashcan.sem was touched; "
}

# Item 4: CALL10005.IDX (line 6 CALL10005.WAV) listed with move_call=1000 and id="call1000",
# the id of another row.
case_call_numbers_past_9999() {
  rm -f "$DATA"/CALL*.* "$DATA"/call*.*
  index_file "$DATA/CALL1000.IDX" CALL1000.WAV
  local number
  for number in 10000 10005 10009; do index_file "$DATA/CALL$number.IDX" "CALL$number.WAV"; done
  index_file "$DATA/CALL1001.IDX" CALL1000.WAV  # a damaged record naming another call
  ask ansamatweb ""
  local moves ids repeated
  moves=$(grep -o 'move_call=1000"' <<<"$OUT" | grep -c .)
  [ "$moves" -eq 1 ] || WHY+="$moves move_call=1000 links for one call 1000; "
  repeated=$(grep -o 'id="[^"]*"' <<<"$OUT" | sort | uniq -d | tr '\n' ' ')
  [ -z "$repeated" ] || WHY+="ids repeated: $repeated; "
  ids=$(grep -o '<tr id="call[0-9]*"' <<<"$OUT" | grep -c .)
  [ "$ids" -eq 1 ] || WHY+="$ids rows with an id, not the one of call 1000; "
}

# Item 5: welcome/a|b.wav on disk, saved as a rule's welcome sound: a line of ten fields.
case_sound_file_name_with_a_bar() {
  : >"$DATA/welcome/a|b.wav"
  : >"$DATA/welcome/c"$'\n'"d.wav"
  ask amw_caller "editcaller=0"
  expect_not_in_answer "a|b.wav"
  expect_not_in_answer "a%7Cb.wav"
  cp "$DATA/ansamat.nam" "$WORK/table.before"
  cgi amw_caller "" --body "savecaller=add&number=0309998877&name=Bar&welcome=a%7Cb.wav&ringing=Default&callb=&react=Default&maxrec=&adelay=" >/dev/null 2>&1
  cmp -s "$DATA/ansamat.nam" "$WORK/table.before" || WHY+="the rule was saved: $(grep -a 0309998877 "$DATA/ansamat.nam"); "
}

# Item 6: a trashcan call whose WAV is a link, restored: the WAV stays behind (right), the
# answer says restored=, not restored_in_part=.
case_restore_that_left_a_member_behind() {
  index_file "$DATA/trash/CALL0077.IDX" CALL0077.WAV
  printf 'RIFF' >"$WORK/elsewhere.wav"
  ln -sf "$WORK/elsewhere.wav" "$DATA/trash/CALL0077.WAV"
  ask ansamatweb restore_call=0077
  [[ $(location) == *restored_in_part=0077* ]] || WHY+="Location $(location); "
}

# Item 7: with the cgi_exe_name_* keys empty the 303 went to SCRIPT_NAME, and
# "//evil.example/x", "/\evil.example" or "https://evil.example/" sent the browser there.
case_location_naming_another_host() {
  set_web_option cgi_exe_name_amweb ""
  local script
  for script in "//evil.example/x" '/\evil.example' "https://evil.example/"; do
    ask ansamatweb change=0001 "SCRIPT_NAME=$script"
    [[ $(location) == *evil.example* ]] && WHY+="SCRIPT_NAME $script: Location $(location); "
  done
  ask ansamatweb change=0001 SCRIPT_NAME=/cgi-bin/ansamatweb
  [ "$(location)" = "/cgi-bin/ansamatweb#call0001" ] || WHY+="a plain path: Location $(location); "
}

# Item 8: a change carrying only Origin: http://evil.example was served, and a text/plain body
# (a form another site may post without asking) was taken as a form.
case_foreign_origin_and_plain_text_body() {
  local heard
  heard=$(sed -n 7p "$DATA/CALL0001.IDX")
  local origin
  for origin in http://evil.example null "https://127.0.0.1:8080" "http://127.0.0.1:8081"; do
    cgi ansamatweb change=0001 HTTP_HOST=127.0.0.1:8080 "HTTP_ORIGIN=$origin" >/dev/null 2>&1
    [ "$(sed -n 7p "$DATA/CALL0001.IDX")" = "$heard" ] || { WHY+="Origin $origin changed the heard flag; "; break; }
  done
  expect_logged "Refused cross-site request: change"
  cp "$DATA/ansamat.nam" "$WORK/table.before"
  cgi amw_caller "" --body "savecaller=add&number=0309998878&name=Plain&welcome=Default&ringing=Default&callb=&react=Default&maxrec=&adelay=" \
    CONTENT_TYPE=text/plain >/dev/null 2>&1
  cmp -s "$DATA/ansamat.nam" "$WORK/table.before" || WHY+="a text/plain body saved a rule; "
  cgi amw_caller "" --body "savecaller=add&number=0309998879&name=Form&welcome=Default&ringing=Default&callb=&react=Default&maxrec=&adelay=" \
    "CONTENT_TYPE=Application/X-WWW-Form-Urlencoded; charset=UTF-8" >/dev/null 2>&1
  grep -qa '^0309998879|' "$DATA/ansamat.nam" || WHY+="a form with its charset was refused; "
}

# Item 9: a cross-site link to ?logout (the browser sends no cookie with it) kept the owner's
# token, but its answer removed the owner's cookie.
case_foreign_logout_keeps_the_cookie() {
  set_web_option amw_user user
  set_web_option amw_password secret
  set_web_option free_access_for_ip ""
  cgi ansamatweb "" --body "name=user&password=secret" >/dev/null 2>&1
  local tokens
  tokens=$(find "$DATA" -maxdepth 1 -name '*_*_*_*.sem' | grep -c .)
  ask ansamatweb logout HTTP_SEC_FETCH_SITE=cross-site
  expect_in_answer "Thanks for using AnsaMatWeb"
  expect_not_in_answer "Set-Cookie: amw_session="
  [ "$(find "$DATA" -maxdepth 1 -name '*_*_*_*.sem' | grep -c .)" -eq "$tokens" ] &&
    [ "$tokens" -gt 0 ] || WHY+="the session token did not stay; "
}

# Item 10: amw_status without ?status wrote nothing (a 500 from lighttpd and Apache), and with
# trashcan_path= empty, trashcan=yes counted the current directory's calls.
case_status_always_answers() {
  local query
  for query in "" "bogus" "Status"; do
    ask amw_status "$query"
    cmp -s "$WORK/out" <(printf 'Content-Type: text/plain\r\n\r\n') ||
      WHY+="'$query' answered $(head -c 60 "$WORK/out" | od -An -c | tr -s ' ' | head -c 120); "
  done
  local cwd=$WORK/status_cwd
  rm -rf "$cwd" && mkdir -p "$cwd"
  index_file "$cwd/CALL0051.IDX" CALL0051.WAV
  set_web_option trashcan_path ""
  (cd "$cwd" && cgi amw_status "status=1&trashcan=yes" >"$WORK/out" 2>&1)
  [ "$(tail -n 1 "$WORK/out" | tr -d '\r')" = 0 ] || WHY+="trashcan=yes without a trashcan counted $(tail -n 1 "$WORK/out"); "
}

# Item 11: play_mp3=0099 of a call that is not there ran the encoder and answered 200 audio/mp3
# with an empty body.
case_play_of_a_missing_call() {
  rm -f "$WORK/encoder.runs"
  ask ansamatweb play_mp3=0099
  expect_in_answer "This call cannot be played."
  expect_not_in_answer "audio/"
  [ -e "$WORK/encoder.runs" ] && WHY+="the encoder ran; "
}

# Item 12: audio answered Cache-Control: private, and ranges only where lighttpd made them.
case_audio_ranges_and_no_store() {
  local size
  size=$(stat -c %s "$DATA/CALL0001.WAV")
  ask ansamatweb playwave=0001 HTTP_RANGE=bytes=0-9
  expect_in_answer "Status: 206 Partial Content"
  expect_in_answer "Content-Range: bytes 0-9/$size"
  expect_in_answer "Cache-Control: no-store"
  expect_not_in_answer "private"
  cmp -s <(tail -c 10 "$WORK/out") <(head -c 10 "$DATA/CALL0001.WAV") || WHY+="not the first 10 bytes; "
  ask ansamatweb playwave=0001 "HTTP_RANGE=bytes=$size-"
  expect_in_answer "Status: 416"
}

# --- the table -------------------------------------------------------------------------------

# Each case: its function, and the item of the attack round it reproduces.
cases=(
  "case_options_page_on_a_directory 1"
  "case_sort_rules_on_a_directory 2"
  "case_no_trashcan_never_the_current_directory 3"
  "case_call_numbers_past_9999 4"
  "case_sound_file_name_with_a_bar 5"
  "case_restore_that_left_a_member_behind 6"
  "case_location_naming_another_host 7"
  "case_foreign_origin_and_plain_text_body 8"
  "case_foreign_logout_keeps_the_cookie 9"
  "case_status_always_answers 10"
  "case_play_of_a_missing_call 11"
  "case_audio_ranges_and_no_store 12"
)

check_answers() {
  answers_template
  local entry function item
  for entry in "${cases[@]}"; do
    read -r function item <<<"$entry"
    clone_data_dir "$TEMPLATE" answers
    WHY=""
    "$function"
    local detail=$WORK/$function.detail
    printf '%s\n' "$WHY" >"$detail"
    record "answers.${function#case_}" "item=$item" "$([ -z "$WHY" ] && echo 0 || echo 1)" "$detail"
  done
}

need answers ansamatweb amw_caller amw_config amw_status && check_answers
