# concurrency.sh: many requests at the same moment, as a busy web server starts them, against
# the same files, while readers and the answering machine keep going.
set -uo pipefail
source "$SUITE/lib.sh"

WRITERS=16

# Escapes a text for an extended regular expression.
regex_escape() { sed 's/[][|+.*^$(){}?\\]/\\&/g' <<<"$1"; }

# --- 16 processes toggling entries of the port table while readers poll it ---------------

# The port table of this check: a comment, a line beginning with a space, and eight entries
# whose flags the toggles switch; the last key needs percent-encoding in a link.
port_keys=(4930100001 4930100002 4930100003 4930100004 4930100005 4930100006 4930100007 +4930100008)
port_line() { printf '%s|Port %d|*|0|*|3|%s|*|*' "${port_keys[$1]}" "$1" "$2"; }
port_header='# own number|Name|Welcome|Reaction|MaxRecTime|AnswerDelay|Active|Ringing|CallBack'
port_indented=' 4930100009|Indented|*|0|*|3|1|*|*'
url_key() { sed 's/+/%2B/g' <<<"$1"; }

# port_table FLAG...: the table with these flags of the eight entries.
port_table() {
  local i flags=("$@")
  printf '%s\r\n%s\r\n' "$port_header" "$port_indented"
  for i in "${!port_keys[@]}"; do port_line "$i" "${flags[i]}"; printf '\r\n'; done
}

# run_writers NAME PROGRAM QUERIES: starts $WRITERS processes at once, process p running
# PROGRAM once for each query that "QUERIES p" prints, and waits for all of them. Errors go
# to $WORK/NAME.errors, the count of failed runs of each process to $WORK/NAME.failed.p.
run_writers() {
  local name=$1 program=$2 queries=$3 p pids=()
  for ((p = 0; p < WRITERS; p++)); do
    (
      failed=0
      while read -r query; do
        cgi "$program" "$query" >/dev/null 2>>"$WORK/$name.errors" || failed=$((failed + 1))
      done < <("$queries" "$p")
      echo "$failed" >"$WORK/$name.failed.$p"
    ) &
    pids+=($!)
  done
  wait "${pids[@]}"
}

failed_runs() { cat "$WORK/$1".failed.* | awk '{s += $1} END {print s + 0}'; }

toggle_plan() {  # the key indexes process $1 toggles, one a line
  local p=$1 count=$(( 1000 / WRITERS + (p < 1000 % WRITERS ? 1 : 0) )) i
  for ((i = 0; i < count; i++)); do echo $(( (p * 7 + i * 3 + i / 5) % ${#port_keys[@]} )); done
}

toggle_queries() {
  local k
  for k in $(toggle_plan "$1"); do echo "skipstatus=$(url_key "${port_keys[$k]}")"; done
}

check_toggles() {
  new_data_dir toggles
  local table=$DATA/ansamat.prt patterns=$WORK/toggle.patterns i p k
  port_table 0 1 0 1 0 1 0 1 >"$table"
  {
    regex_escape "$port_header"
    regex_escape "$port_indented"
    for i in "${!port_keys[@]}"; do regex_escape "$(port_line "$i" FLAG)" | sed 's/FLAG/[01]/'; done
  } >"$patterns"
  cp "$table" "$DATA/am-prt.old"

  local stop=$WORK/toggle.stop
  "$HELPERS/watch_file" --file "$table" --old "$DATA/am-prt.old" --patterns "$patterns" \
    --stop "$stop" --out "$WORK/toggle.watch" &
  local watcher=$!
  page_reader "$stop" "$WORK/toggle.pages" &
  local pager=$!

  run_writers toggle amw_ports toggle_queries
  touch "$stop"
  wait "$watcher" "$pager"

  # The serial result: each entry switched once per toggle of its key.
  local -a flags=(0 1 0 1 0 1 0 1)
  for ((p = 0; p < WRITERS; p++)); do
    for k in $(toggle_plan "$p"); do flags[k]=$((1 - flags[k])); done
  done
  local expected=$WORK/toggle.expected
  port_table "${flags[@]}" >"$expected"

  local watch failed_runs wrong_final=0
  watch=$(cat "$WORK/toggle.watch")
  failed_runs=$(failed_runs toggle)
  cmp -s "$expected" "$table" || wrong_final=1
  local absent torn reads old_absent old_torn pages bad_pages
  reads=$(figure_of "$watch" reads)
  absent=$(figure_of "$watch" absent)
  torn=$(figure_of "$watch" torn)
  old_absent=$(figure_of "$watch" old_absent)
  old_torn=$(figure_of "$watch" old_torn)
  read -r pages bad_pages <"$WORK/toggle.pages"
  {
    [ "$wrong_final" = 0 ] || diff <(cat -A "$expected") <(cat -A "$table")
    cat "$WORK/toggle.errors"
  } >"$WORK/toggle.detail" 2>&1
  record concurrency.toggle \
    "processes=$WRITERS operations=1000 failed_runs=$failed_runs final_equals_serial=$((1 - wrong_final)) reads=$reads absent=$absent torn=$torn old_absent=$old_absent old_torn=$old_torn pages=$pages bad_pages=$bad_pages" \
    $((failed_runs + wrong_final + absent + torn + old_absent + old_torn + bad_pages)) "$WORK/toggle.detail"
}

# Reads the ports page until the stop file exists; writes "pages bad_pages" to $2. A page is
# bad when it lacks an entry or says the table is missing.
page_reader() {
  local stop=$1 out=$2 pages=0 bad=0 page
  while [ ! -e "$stop" ]; do
    pages=$((pages + 1))
    page=$(cgi amw_ports "" 2>&1) || { bad=$((bad + 1)); continue; }
    if grep -q 'not found' <<<"$page" || [ "$(grep -o 'Port [0-9]' <<<"$page" | sort -u | wc -l)" -ne 8 ]; then
      bad=$((bad + 1))
    fi
  done
  echo "$pages $bad" >"$out"
}

# --- 16 processes updating different options of ansamat.cfg ------------------------------

UPDATES_EACH=20

option_queries() {
  local k
  for ((k = 1; k <= UPDATES_EACH; k++)); do printf 'opt_%02d=g%d\n' "$1" "$k"; done
}

check_option_updates() {
  new_data_dir options
  local cfg=$DATA/ansamat.cfg patterns=$WORK/options.patterns p
  {
    printf '# AnsaMat configuration\r\n'
    for ((p = 0; p < WRITERS; p++)); do printf 'opt_%02d=g0\r\n' "$p"; done
    printf 'last_line=g0\r\n'
  } >"$cfg"
  cp "$cfg" "$DATA/am-cfg.old"  # generation 0 has an old file too: it must never be absent
  {
    echo '# AnsaMat configuration'
    for ((p = 0; p < WRITERS; p++)); do printf 'opt_%02d=g[0-9]+\n' "$p"; done
    echo 'last_line=g0'
  } >"$patterns"

  local stop=$WORK/options.stop
  "$HELPERS/watch_file" --file "$cfg" --old "$DATA/am-cfg.old" --patterns "$patterns" \
    --generations --stop "$stop" --out "$WORK/options.watch" &
  local watcher=$!
  run_writers options amw_config option_queries
  touch "$stop"
  wait "$watcher"

  local lost=0 failed_runs watch old_ok=1
  failed_runs=$(failed_runs options)
  for ((p = 0; p < WRITERS; p++)); do
    grep -qx "$(printf 'opt_%02d=g%d\r' "$p" "$UPDATES_EACH")" "$cfg" || lost=$((lost + 1))
  done
  # The old file is the generation before the last: one option a step behind, all else equal.
  local differing
  differing=$(diff <(tr -d '\r' <"$cfg") <(tr -d '\r' <"$DATA/am-cfg.old") | grep '^>')
  [[ $differing =~ ^\>\ opt_[0-9]{2}=g$((UPDATES_EACH - 1))$ ]] || old_ok=0
  watch=$(cat "$WORK/options.watch")
  value() { figure_of "$watch" "$1"; }
  {
    cat "$WORK/options.errors"
    [ "$old_ok" = 1 ] || diff <(cat -A "$cfg") <(cat -A "$DATA/am-cfg.old")
  } >"$WORK/options.detail" 2>&1
  record concurrency.options \
    "processes=$WRITERS operations=$((WRITERS * UPDATES_EACH)) failed_runs=$failed_runs updates_lost=$lost reads=$(value reads) absent=$(value absent) torn=$(value torn) regressed=$(value regressed) old_reads=$(value old_reads) old_absent=$(value old_absent) old_torn=$(value old_torn) old_not_earlier=$(value old_not_earlier) final_old_is_previous=$old_ok" \
    $((failed_runs + lost + $(value absent) + $(value torn) + $(value regressed) + $(value old_absent) + $(value old_torn) + $(value old_not_earlier) + 1 - old_ok)) \
    "$WORK/options.detail"
}

# --- 16 processes appending to the activity log ------------------------------------------

LOG_RUNS_EACH=25

check_activity_log() {
  new_data_dir activity
  set_web_option free_access_for_ip 10.9.0.
  local log=$DATA/ansamatweb.log p pids=()
  rm -f "$log"
  # One run alone tells how many lines each run writes.
  ADDR=10.9.0.99 cgi amw_config "$(printf 'z%.0s' {1..200})" >/dev/null 2>&1
  local per_run
  per_run=$(wc -l <"$log")
  rm -f "$log"
  for ((p = 0; p < WRITERS; p++)); do
    (
      letter=$(printf "\\x$(printf %x $((97 + p)))")
      query=$(printf "$letter%.0s" {1..200})
      for ((k = 0; k < LOG_RUNS_EACH; k++)); do
        ADDR=10.9.0.$p cgi amw_config "$query" >/dev/null 2>&1
      done
    ) &
    pids+=($!)
  done
  wait "${pids[@]}"

  local lines broken=0 short=0 mixed=0
  lines=$(wc -l <"$log")
  # Every line whole: time stamp, address, message, CR LF; nothing else on it.
  broken=$(grep -cvE $'^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}/[0-9]{2}:[0-9]{2}:[0-9]{2} - 10\\.9\\.0\\.[0-9]+ - [^\r]*\r$' "$log")
  for ((p = 0; p < WRITERS; p++)); do
    local count
    count=$(grep -c " - 10\.9\.0\.$p - " "$log")
    [ "$count" -eq $((per_run * LOG_RUNS_EACH)) ] || short=$((short + 1))
  done
  # The long message of each process holds its own letter only.
  mixed=$(grep -E ' - Updating configuration file: ' "$log" |
    sed -E 's/.* - 10\.9\.0\.[0-9]+ - Updating configuration file: //; s/\r$//' |
    grep -cvE '^(a+|b+|c+|d+|e+|f+|g+|h+|i+|j+|k+|l+|m+|n+|o+|p+)$')
  grep -vE $'^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}/[0-9]{2}:[0-9]{2}:[0-9]{2} - 10\\.9\\.0\\.[0-9]+ - [^\r]*\r$' "$log" |
    head -5 >"$WORK/log.detail"
  record concurrency.activity_log \
    "processes=$WRITERS runs=$((WRITERS * LOG_RUNS_EACH)) lines=$lines lines_per_run=$per_run broken_lines=$broken processes_short=$short mixed_messages=$mixed" \
    $((broken + short + mixed)) "$WORK/log.detail"
}

# --- moves, deletes and emptying the trashcan while calls keep coming --------------------

NEW_CALLS=150

# wait_for_call N: waits until the simulator has written call N (its index file comes last).
wait_for_call() {
  local idx=$DATA/CALL$1.IDX
  while [ ! -e "$idx" ]; do
    [ -e "$WORK/calls.simulator_done" ] && [ ! -e "$idx" ] && return 1
    sleep 0.005
  done
}

# A worker that acts on every call of its share as soon as it is complete. Before a move it
# keeps the checksums of the call's files, to compare with what arrives in the trashcan.
call_worker() {
  local action=$1 first=$2 last=$3 remainder=$4 n number failed=0
  for ((n = first; n <= last; n++)); do
    [ $((n % 3)) -eq "$remainder" ] || continue
    number=$(printf '%04d' "$n")
    wait_for_call "$number" || continue
    if [ "$action" = move_call ]; then
      (cd "$DATA" && md5sum CALL"$number".*) >"$WORK/calls.manifest.$number"
    fi
    local begin=$EPOCHREALTIME
    cgi ansamatweb "$action=$number" >/dev/null 2>>"$WORK/calls.errors" || failed=$((failed + 1))
    echo "$number $begin $EPOCHREALTIME" >>"$WORK/calls.$action.times"
  done
  echo "$failed" >"$WORK/calls.$action.failed"
}

# Empties the trashcan again and again while the first half of the calls comes in; the moves
# after that must then arrive whole and stay.
emptier() {
  local failed=0 halfway=$((19 + NEW_CALLS / 2))
  # A call that neither the mover nor the deleter touches marks the half.
  halfway=$DATA/CALL$(printf '%04d' $((halfway + (2 - halfway % 3 + 3) % 3))).IDX
  while [ ! -e "$halfway" ] && [ ! -e "$WORK/calls.simulator_done" ]; do
    local begin=$EPOCHREALTIME
    cgi ansamatweb del_trash >/dev/null 2>>"$WORK/calls.errors" || failed=$((failed + 1))
    echo "$begin $EPOCHREALTIME" >>"$WORK/calls.empty.times"
    sleep 0.05
  done
  echo "$failed" >"$WORK/calls.empty.failed"
}

list_reader() {
  local pages=0 bad=0 page
  while [ ! -e "$WORK/calls.workers_done" ]; do
    pages=$((pages + 1))
    page=$(cgi ansamatweb "" 2>"$WORK/calls.list.err.$1") || { bad=$((bad + 1)); continue; }
    [ -s "$WORK/calls.list.err.$1" ] && bad=$((bad + 1))
    [[ $page == *"</BODY> </HTML>"* ]] || bad=$((bad + 1))
  done
  echo "$pages $bad" >"$WORK/calls.list.$1"
}

# True when the call's files in DIR are whole: an index record, and for a recording the WAV
# (whose RIFF header gives its exact size) and the companion file.
call_whole_in() {
  local dir=$1 number=$2 idx rec wav
  idx=$(ls "$dir"/CALL"$number".IDX 2>/dev/null) || return 1
  [ "$(wc -l <"$idx")" -ge 8 ] || return 1
  rec=$(sed -n 4p "$idx" | tr -d '\r')
  [ "$rec" = 0 ] && return 0
  wav=$dir/CALL$number.WAV
  [ -f "$wav" ] && [ -f "$dir/CALL$number.ALW" ] || return 1
  local riff_size
  riff_size=$(od -An -tu4 -j4 -N4 "$wav" | tr -d ' ')
  [ $((riff_size + 8)) -eq "$(stat -c %s "$wav")" ]
}

# same_as_manifest DIR MANIFEST: every file of the md5sum manifest that is in DIR has its sum.
same_as_manifest() {
  local sum name
  while read -r sum name; do
    [ -e "$1/$name" ] || continue
    [ "$(md5sum <"$1/$name" | cut -d' ' -f1)" = "$sum" ] || return 1
  done <"$2"
}

members_in() { (cd "$1" && ls CALL"$2".* 2>/dev/null | wc -l); }

check_calls_under_load() {
  new_data_dir calls
  local demo_files before_demo
  demo_files=$(cd "$DATA" && ls | grep -iE '^call00(0[1-9]|1[0-8])\.')
  before_demo=$(cd "$DATA" && md5sum $demo_files)
  local first=19 last=$((18 + NEW_CALLS))
  "$BIN/amw_simulate" --dir "$DATA" --add-calls "$NEW_CALLS" --interval-ms 5 >/dev/null 2>&1 &
  local simulator=$!
  call_worker move_call "$first" "$last" 0 &
  local mover=$!
  call_worker deletecall "$first" "$last" 1 &
  local deleter=$!
  emptier &
  local emptying=$!
  list_reader 1 &
  local reader1=$!
  list_reader 2 &
  local reader2=$!
  wait "$simulator"
  touch "$WORK/calls.simulator_done"
  wait "$mover" "$deleter" "$emptying"
  touch "$WORK/calls.workers_done"
  wait "$reader1" "$reader2"

  # Each call ends in exactly one place: untouched ones whole in the data directory, deleted
  # ones nowhere, moved ones whole in the trashcan unless an emptying began after the move
  # did (then gone, in part or whole, but never corrupt and never back in the data directory).
  local n number lost=0 duplicated=0 corrupt=0 kept=0 moved_kept=0 moved_emptied=0 deleted=0
  : >"$WORK/calls.detail"
  local last_empty_start
  last_empty_start=$(tail -n 1 "$WORK/calls.empty.times" 2>/dev/null | cut -d' ' -f1)
  : "${last_empty_start:=0}"
  for ((n = first; n <= last; n++)); do
    number=$(printf '%04d' "$n")
    local in_data in_trash
    in_data=$(members_in "$DATA" "$number")
    in_trash=$(members_in "$DATA/trash" "$number")
    case $((n % 3)) in
      2)
        if call_whole_in "$DATA" "$number"; then kept=$((kept + 1)); else
          lost=$((lost + 1)); echo "CALL$number: untouched but not whole in the data directory" >>"$WORK/calls.detail"; fi
        [ "$in_trash" -eq 0 ] || { duplicated=$((duplicated + 1)); echo "CALL$number: untouched but in the trashcan" >>"$WORK/calls.detail"; }
        ;;
      1)
        if [ "$in_data" -eq 0 ] && [ "$in_trash" -eq 0 ]; then deleted=$((deleted + 1)); else
          lost=$((lost + 1)); echo "CALL$number: deleted but $in_data files left in data, $in_trash in trashcan" >>"$WORK/calls.detail"; fi
        ;;
      0)
        [ "$in_data" -eq 0 ] || { duplicated=$((duplicated + 1)); echo "CALL$number: moved but $in_data files left in the data directory" >>"$WORK/calls.detail"; }
        local move_started
        move_started=$(awk -v n="$number" '$1 == n {print $2}' "$WORK/calls.move_call.times")
        # Every file in the trashcan is the one that left the data directory.
        if ! same_as_manifest "$DATA/trash" "$WORK/calls.manifest.$number"; then
          corrupt=$((corrupt + 1)); echo "CALL$number: a file in the trashcan differs from the one moved" >>"$WORK/calls.detail"
        fi
        if awk -v s="$move_started" -v e="$last_empty_start" 'BEGIN {exit !(s > e)}'; then
          # No emptying began after this move began: the whole call must be in the trashcan.
          if [ "$in_trash" -eq "$(wc -l <"$WORK/calls.manifest.$number")" ]; then moved_kept=$((moved_kept + 1)); else
            lost=$((lost + 1)); echo "CALL$number: moved after the last emptying, $in_trash of $(wc -l <"$WORK/calls.manifest.$number") files in the trashcan" >>"$WORK/calls.detail"; fi
        else
          moved_emptied=$((moved_emptied + 1))
        fi
        ;;
    esac
  done
  local after_demo demo_changed=0
  after_demo=$(cd "$DATA" && md5sum $demo_files 2>&1)
  # The demo calls of the data directory stay as they were (those in the trashcan go with
  # the first emptying).
  [ "$before_demo" = "$after_demo" ] || { demo_changed=1; echo "the demo calls in the data directory changed" >>"$WORK/calls.detail"; }
  local leftovers
  leftovers=$(cd "$DATA" && ls -A . trash | grep -E '^\.CALL|\.new$|\.new\.' | wc -l)
  [ "$leftovers" -eq 0 ] || echo "temporary files left: $(cd "$DATA" && ls -A . trash | grep -E '^\.CALL|\.new$|\.new\.')" >>"$WORK/calls.detail"

  local failed pages=0 bad_pages=0 p b
  failed=$(cat "$WORK"/calls.*.failed | awk '{s += $1} END {print s + 0}')
  for f in "$WORK"/calls.list.[12]; do read -r p b <"$f"; pages=$((pages + p)); bad_pages=$((bad_pages + b)); done
  cat "$WORK/calls.errors" >>"$WORK/calls.detail" 2>/dev/null
  local moves deletes empties
  moves=$(wc -l <"$WORK/calls.move_call.times")
  deletes=$(wc -l <"$WORK/calls.deletecall.times")
  empties=$(wc -l <"$WORK/calls.empty.times")

  # Last, the trashcan is emptied from trashcan mode, and its list shows no call.
  local final_bad=0 page
  cgi ansamatweb trashcan >/dev/null 2>&1
  cgi ansamatweb del_trash >/dev/null 2>&1
  [ "$(ls "$DATA/trash" | grep -ciE '^call[0-9]{4}\.')" -eq 0 ] || final_bad=1
  page=$(cgi ansamatweb "" 2>&1)
  grep -q 'askdelete=' <<<"$page" && final_bad=1
  cgi ansamatweb trashcan >/dev/null 2>&1
  [ ! -e "$DATA/trashcan.sem" ] || final_bad=1
  [ "$final_bad" = 0 ] || echo "emptying in trashcan mode left calls" >>"$WORK/calls.detail"

  record concurrency.calls \
    "calls_added=$NEW_CALLS moves=$moves deletes=$deletes empties=$((empties + 1)) list_pages=$pages failed_pages=$bad_pages failed_runs=$failed kept=$kept moved_kept=$moved_kept moved_then_emptied=$moved_emptied deleted=$deleted duplicated=$duplicated corrupt=$corrupt temporaries_left=$leftovers" \
    $((lost + duplicated + corrupt + bad_pages + failed + demo_changed + leftovers + final_bad)) "$WORK/calls.detail"
}

# --- two requests for the same new MP3 ---------------------------------------------------

check_mp3_once() {
  new_data_dir mp3
  set_web_option mp3_encoder "$SUITE/encoders/encoder.sh"
  local rounds=0 extra_runs=0 partial=0 unserialised=0 number
  : >"$WORK/mp3.detail"
  for number in 0001 0004 0005 0009 0011; do
    rounds=$((rounds + 1))
    local enc=$WORK/mp3.$number
    mkdir -p "$enc"
    mkfifo "$enc/gate"
    local env_vars=(AMW_ENC_DIR="$enc" AMW_ENC_GATE="$enc/gate")
    cgi_command ansamatweb "play_mp3=$number" "${env_vars[@]}"
    "${CMD[@]}" >"$enc/a.out" 2>"$enc/a.err" &
    local first=$!
    wait_for_file "$enc/runs" 500 || echo "CALL$number: the first encoder never started" >>"$WORK/mp3.detail"
    "${CMD[@]}" >"$enc/b.out" 2>"$enc/b.err" &
    local second=$! tries=500
    # The second request must be waiting for the lock while the first one's encoder runs.
    until grep -qE -- "-> FLOCK +ADVISORY +WRITE +$second " /proc/locks; do
      tries=$((tries - 1))
      [ "$tries" -gt 0 ] || { unserialised=$((unserialised + 1)); echo "CALL$number: the second request never waited for the lock" >>"$WORK/mp3.detail"; break; }
      sleep 0.01
    done
    echo go >"$enc/gate"
    wait "$first" "$second"
    local runs
    runs=$(wc -l <"$enc/runs")
    [ "$runs" -eq 1 ] || { extra_runs=$((extra_runs + runs - 1)); echo "CALL$number: the encoder ran $runs times" >>"$WORK/mp3.detail"; }
    local header mp3=$DATA/CALL$number.mp3 out
    header=$(printf 'Content-type: audio/mp3\r\nContent-Disposition: inline; filename=CALL%s.MP3\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nAccept-Ranges: bytes\r\nContent-Length: %s\r\n\r\n' \
      "$number" "$(stat -c %s "$mp3" 2>/dev/null)"; echo x)
    header=${header%x}
    for out in "$enc/a.out" "$enc/b.out"; do
      if ! cmp -s "$out" <(printf '%s' "$header"; cat "$mp3") || [ ! -s "$mp3" ]; then
        partial=$((partial + 1)); echo "CALL$number: $(basename "$out") is not the header and the whole MP3" >>"$WORK/mp3.detail"
      fi
    done
  done
  record concurrency.mp3_once \
    "rounds=$rounds requests=$((rounds * 2)) encoder_runs_extra=$extra_runs responses_not_whole=$partial not_serialised=$unserialised" \
    $((extra_runs + partial + unserialised)) "$WORK/mp3.detail"
}

# --- 16 logins at once from one address ----------------------------------------------------

# Sixteen browsers behind one address log in at the same moment: each login is counted,
# swept and bounded under the count file's lock, so eight sessions stay, each token whole and
# the hash of one of the sixteen secrets, and no new file is left behind.
check_logins_at_once() {
  new_data_dir logins
  set_web_option free_access_for_ip ""
  set_web_option amw_user user
  set_web_option amw_password secret
  set_web_option session_timeout 900
  local p pids=()
  for ((p = 0; p < WRITERS; p++)); do
    cgi ansamatweb "" --method POST --body "name=user&password=secret" \
      >"$WORK/logins.out.$p" 2>"$WORK/logins.err.$p" &
    pids+=($!)
  done
  wait "${pids[@]}"
  local logged_in=0 hashes=$WORK/logins.hashes token tokens=0 torn=0 foreign=0 leftovers
  : >"$hashes"
  : >"$WORK/logins.detail"
  for ((p = 0; p < WRITERS; p++)); do
    local secret
    secret=$(sed -n 's/^Set-Cookie: amw_session=\([0-9a-f]\{32\}\);.*/\1/p' "$WORK/logins.out.$p")
    if [ -n "$secret" ]; then
      logged_in=$((logged_in + 1))
      printf '%s' "$secret" | sha256sum | cut -c1-64 >>"$hashes"
    else
      echo "login $p: $(head -c 200 "$WORK/logins.out.$p") $(cat "$WORK/logins.err.$p")" >>"$WORK/logins.detail"
    fi
  done
  for token in "$DATA"/192_168_1_20.*.sem; do
    [ -e "$token" ] || continue
    tokens=$((tokens + 1))
    local content hash
    content=$(cat -A "$token")
    hash=${content%^M\$}
    if ! [[ $content =~ ^[0-9a-f]{64}\^M\$$ ]]; then
      torn=$((torn + 1)); echo "torn token $token: $content" >>"$WORK/logins.detail"
    elif ! grep -qx "$hash" "$hashes" || [ "$(basename "$token")" != "192_168_1_20.${hash:0:16}.sem" ]; then
      foreign=$((foreign + 1)); echo "token of no login: $token" >>"$WORK/logins.detail"
    fi
  done
  leftovers=$(find "$DATA" -maxdepth 1 -name '.192_168_1_20.*' | wc -l)
  local wrong_count=$(( tokens == 8 ? 0 : 1 ))
  [ "$wrong_count" -eq 0 ] || echo "$tokens tokens, not 8" >>"$WORK/logins.detail"
  record concurrency.logins_at_once \
    "processes=$WRITERS logged_in=$logged_in tokens=$tokens torn=$torn of_no_login=$foreign new_files_left=$leftovers" \
    $((WRITERS - logged_in + wrong_count + torn + foreign + leftovers)) "$WORK/logins.detail"
}

need concurrency.toggle amw_ports && check_toggles
need concurrency.options amw_config && check_option_updates
need concurrency.activity_log amw_config && check_activity_log
need concurrency.calls ansamatweb && check_calls_under_load
need concurrency.mp3_once ansamatweb && check_mp3_once
need concurrency.logins_at_once ansamatweb && check_logins_at_once
