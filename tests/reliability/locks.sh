# locks.sh: the locks of the writers, the flush of the directory after a rename, and requests
# that the web server stops half way.
set -uo pipefail
source "$SUITE/lib.sh"

# The writers that replace a file of the answering machine, with the lock each one takes.
replacing_writers=(
  "heard_flag ansamatweb change=0001 .callindex.lock"
  "toggle amw_ports skipstatus=4930123456 .ansamat.prt.lock"
  "option_update amw_config isdn_controller=2 .ansamat.cfg.lock"
  "sort_rules ansamatweb sorting=&display=voice&target=Privat .sortrules.lock"
)

fixture() {
  new_data_dir "$1" "${@:2}"
  set_web_option mp3_encoder "$SUITE/encoders/encoder.sh"
}

# Every lock file is opened close-on-exec, and after each rename the directory is flushed:
# strace shows an fsync of the renamed file's directory after the rename.
check_open_flags_and_flush() {
  fixture flags
  local entry name program query lock opens=0 without_cloexec=0 renames=0 unflushed=0
  : >"$WORK/flags.detail"
  for entry in "${replacing_writers[@]}"; do
    read -r name program query lock <<<"$entry"
    trace_writer "$program" "$query"
    local lock_opens
    lock_opens=$(grep -E "^openat\\(.*\"[^\"]*/$(sed 's/\./\\./g' <<<"$lock")\"" "$WORK/flags.trace")
    [ -n "$lock_opens" ] || echo "$name: never opened $lock" >>"$WORK/flags.detail"
    opens=$((opens + $(grep -c . <<<"$lock_opens")))
    without_cloexec=$((without_cloexec + $(grep -vc O_CLOEXEC <<<"$lock_opens")))
    local r u
    read -r r u <<<"$(unflushed_renames)"
    renames=$((renames + r))
    unflushed=$((unflushed + u))
    [ "$u" -eq 0 ] || echo "$name: $u of $r renames without a flush of the directory after them" >>"$WORK/flags.detail"
    [ "$r" -gt 0 ] || echo "$name: no rename seen" >>"$WORK/flags.detail"
  done
  record locks.cloexec_and_flush \
    "writers=${#replacing_writers[@]} lock_opens=$opens without_cloexec=$without_cloexec renames=$renames unflushed=$unflushed" \
    $((without_cloexec + unflushed + $(grep -c 'never opened\|no rename' "$WORK/flags.detail"))) "$WORK/flags.detail"
  # The move and the finished MP3 are renames too, though no replacement of a file.
  for query in move_call=0004 play_mp3=0005; do
    trace_writer ansamatweb "$query" AMW_ENC_DIR="$WORK"
    read -r r u <<<"$(unflushed_renames)"
    [ "$u" -eq 0 ] || note locks.cloexec_and_flush "$query: $u of $r renames without a flush of the directory after them"
  done
}

# trace_writer PROGRAM QUERY [VAR=value...]: runs it under strace (opens, renames, flushes,
# with the paths of descriptors) into $WORK/flags.trace.
trace_writer() {
  cgi_command "$@"
  local last=$((${#CMD[@]} - 1))
  "${CMD[@]:0:last}" strace -y -qq -o "$WORK/flags.trace" -e trace=openat,rename,fsync "${CMD[last]}" >/dev/null 2>&1
}

# Prints the renames of the trace and how many of them no fsync of a descriptor on the
# renamed file's directory followed.
unflushed_renames() {
  awk '
    /^rename\(/ { split($0, q, "\""); to = q[4]; sub(/\/[^\/]*$/, "", to); pending[++n] = to }
    /^fsync\(/ { match($0, /<[^>]*>/); dir = substr($0, RSTART + 1, RLENGTH - 2)
                 for (i in pending) if (pending[i] == dir) delete pending[i] }
    END { left = 0; for (i in pending) left++; print n + 0, left }' "$WORK/flags.trace"
}

# pgroup_members PGID: the processes of a process group.
pgroup_members() { ps -e -o pid=,pgid= | awk -v g="$1" '$2 == g {print $1}'; }

# The encoder holds no descriptor of the request: while a held encoder runs, no process of
# its group has a lock file (or any other file of the data directory but its sound files)
# open.
check_encoder_descriptors() {
  fixture encoder_fds
  local enc=$WORK/encoder_fds.enc held=0 checked=0
  mkdir -p "$enc"
  mkfifo "$enc/gate"
  cgi_command ansamatweb play_mp3=0001 AMW_ENC_DIR="$enc" AMW_ENC_GATE="$enc/gate"
  "${CMD[@]}" >/dev/null 2>&1 &
  local request=$!
  : >"$WORK/encoder_fds.detail"
  if wait_for_file "$enc/runs" 500; then
    local pid group member
    pid=$(cut -d' ' -f2 "$enc/runs")
    group=$(ps -o pgid= -p "$pid" | tr -d ' ')
    for member in $(pgroup_members "$group"); do
      checked=$((checked + 1))
      local fd target
      for fd in /proc/"$member"/fd/*; do
        target=$(readlink "$fd") || continue
        case $target in
          *.lock | "$DATA"/*.cfg | "$DATA"/*.log | "$DATA"/*.IDX | "$DATA"/*.prt)
            held=$((held + 1)); echo "encoder process $member holds $target" >>"$WORK/encoder_fds.detail" ;;
        esac
      done
    done
    [ "$group" != "$(ps -o pgid= -p "$request" | tr -d ' ')" ] ||
      { held=$((held + 1)); echo "the encoder runs in the request's process group" >>"$WORK/encoder_fds.detail"; }
  else
    held=1
    echo "the encoder never started" >>"$WORK/encoder_fds.detail"
  fi
  echo go >"$enc/gate"
  wait "$request"
  record locks.encoder_descriptors "encoder_processes=$checked descriptors_of_ours_held=$held" "$held" \
    "$WORK/encoder_fds.detail"
}

# When the holder of a lock is killed, the next writer gets the lock at once. The holder
# stops just after taking its lock (strace delays its return from flock by 20 s); the next
# writer is seen waiting for the lock; the holder is killed; the next writer must then be
# done well before the holder's delay would have ended.
check_killed_holder() {
  fixture holder
  local entry name program query lock tried=0 slow=0 never_waited=0
  : >"$WORK/holder.detail"
  for entry in "${replacing_writers[@]}"; do
    read -r name program query lock <<<"$entry"
    tried=$((tried + 1))
    cgi_command "$program" "$query"
    local last=$((${#CMD[@]} - 1))
    "${CMD[@]:0:last}" strace -qq -o /dev/null -e trace=flock -e inject=flock:delay_exit=20s:when=1 \
      "${CMD[last]}" >/dev/null 2>&1 &
    local tracer=$! holder="" tries=500
    disown "$tracer"  # it is killed below; the shell need not say so
    while [ -z "$holder" ] && [ "$tries" -gt 0 ]; do
      holder=$(pgrep -P "$tracer")
      tries=$((tries - 1))
      sleep 0.01
    done
    # The holder has the lock once /proc/locks shows it; then the next writer must wait.
    tries=500
    until grep -qE "FLOCK +ADVISORY +WRITE +$holder " /proc/locks || [ "$tries" -eq 0 ]; do
      tries=$((tries - 1)); sleep 0.01
    done
    "${CMD[@]}" >/dev/null 2>&1 &
    local next=$! begin
    tries=500
    until grep -qE -- "-> FLOCK +ADVISORY +WRITE +$next " /proc/locks || [ "$tries" -eq 0 ]; do
      tries=$((tries - 1)); sleep 0.01
    done
    [ "$tries" -gt 0 ] || { never_waited=$((never_waited + 1)); echo "$name: the next writer never waited for the holder" >>"$WORK/holder.detail"; }
    begin=$EPOCHREALTIME
    # strace keeps a killed tracee from finishing its exit while it delays it; a holder
    # killed without a tracer has nothing to hold it, so the tracer goes too.
    kill -KILL "$holder" "$tracer"
    wait "$next"
    local waited_ms=$(( (${EPOCHREALTIME/./} - ${begin/./}) / 1000 ))
    if [ "$waited_ms" -gt 2000 ]; then
      slow=$((slow + 1)); echo "$name: the next writer took ${waited_ms} ms after the holder died" >>"$WORK/holder.detail"
    fi
    echo "$name: next writer done ${waited_ms} ms after the kill" >>"$WORK/holder.times"
  done
  local slowest
  slowest=$(grep -oE '[0-9]+ ms' "$WORK/holder.times" | sort -n | tail -1)
  record locks.killed_holder "writers=$tried holders_killed=$tried never_waited=$never_waited slowest_next_writer=\"$slowest\" slow=$slow" \
    $((slow + never_waited)) "$WORK/holder.detail"
}

# The same for the encoder's lock: the holder is a request whose encoder is held; when the
# request is killed, the next request for the same MP3 gets the lock at once and makes the
# MP3 itself. The killed request's encoder is then on its own; what it leaves is noted.
check_killed_encoder_holder() {
  fixture encoder_holder
  local enc=$WORK/encoder_holder.first enc2=$WORK/encoder_holder.next lost=0
  mkdir -p "$enc" "$enc2"
  mkfifo "$enc/gate"
  : >"$WORK/encoder_holder.detail"
  cgi_command ansamatweb play_mp3=0001 AMW_ENC_DIR="$enc" AMW_ENC_GATE="$enc/gate"
  "${CMD[@]}" >/dev/null 2>&1 &
  local holder=$!
  disown "$holder"
  wait_for_file "$enc/runs" 500
  cgi_command ansamatweb play_mp3=0001 AMW_ENC_DIR="$enc2"
  "${CMD[@]}" >"$enc2/out" 2>"$enc2/err" &
  local next=$! tries=500
  until grep -qE -- "-> FLOCK +ADVISORY +WRITE +$next " /proc/locks || [ "$tries" -eq 0 ]; do
    tries=$((tries - 1)); sleep 0.01
  done
  [ "$tries" -gt 0 ] || { lost=$((lost + 1)); echo "the next request never waited for the encoder's lock" >>"$WORK/encoder_holder.detail"; }
  local begin=$EPOCHREALTIME
  kill -KILL "$holder"
  wait "$next"
  local waited_ms=$(( (${EPOCHREALTIME/./} - ${begin/./}) / 1000 ))
  [ "$waited_ms" -le 5000 ] || { lost=$((lost + 1)); echo "the next request took $waited_ms ms" >>"$WORK/encoder_holder.detail"; }
  local mp3=$DATA/CALL0001.mp3
  if [ -s "$enc2/err" ] || [ ! -s "$mp3" ] || ! cmp -s <(tail -c "$(stat -c %s "$mp3")" "$enc2/out") "$mp3"; then
    lost=$((lost + 1)); echo "the next request did not send the whole MP3" >>"$WORK/encoder_holder.detail"
  fi
  cp "$mp3" "$WORK/encoder_holder.mp3"
  # The orphaned encoder goes on once released; the MP3 already made must stay as it is.
  local orphan
  orphan=$(cut -d' ' -f2 "$enc/runs")
  echo go >"$enc/gate"
  tries=1000
  while alive "$orphan" && [ "$tries" -gt 0 ]; do tries=$((tries - 1)); sleep 0.01; done
  cmp -s "$mp3" "$WORK/encoder_holder.mp3" ||
    { lost=$((lost + 1)); echo "the orphaned encoder changed the MP3" >>"$WORK/encoder_holder.detail"; }
  record locks.killed_encoder_holder "holders_killed=1 next_request_ms=$waited_ms" "$lost" \
    "$WORK/encoder_holder.detail"
  [ ! -e "$DATA/.CALL0001.new.mp3" ] ||
    note locks.killed_encoder_holder "the encoder of the killed request ran on and left .CALL0001.new.mp3 behind"
}

# A web server that gives up on a request: SIGTERM, or its end of standard output closed,
# while the encoder runs or while the recording is being sent. Afterwards no process of the
# encoder runs, no MP3 file and no temporary file is left half made, the recording is as it
# was, and the next request works.
check_stopped_requests() {
  fixture stopped --wav-seconds 300  # lame takes a while on it: time to stop it
  local case how when stopped=0 left_running=0 half_made=0 next_failed=0
  : >"$WORK/stopped.detail"
  cp "$DATA/CALL0001.WAV" "$WORK/stopped.wav"
  for case in "term encoding" "close encoding" "term sending" "close sending"; do
    read -r how when <<<"$case"
    rm -f "$DATA"/CALL0001.mp3 "$DATA"/.CALL0001.new.mp3
    local enc=$WORK/stopped.$how.$when query=play_mp3=0001 trigger
    mkdir -p "$enc"
    if [ "$when" = encoding ]; then
      trigger=file:$DATA/.CALL0001.new.mp3  # lame has begun to write
    else
      query=playwave=0001  # megabytes, far more than a pipe holds
      trigger=bytes:200000
    fi
    cgi_command ansamatweb "$query" AMW_ENC_DIR="$enc"
    local last=$((${#CMD[@]} - 1)) outcome
    outcome=$("${CMD[@]:0:last}" "$HELPERS/stop_request" "$how" "$trigger" "${CMD[last]}" 2>"$enc/err")
    stopped=$((stopped + 1))
    [[ $outcome == *trigger=missed* ]] && { echo "$how while $when: the request ended before it could be stopped ($outcome)" >>"$WORK/stopped.detail"; half_made=$((half_made + 1)); }
    local pid
    for pid in $(cat "$enc"/started.* 2>/dev/null); do
      if alive "$pid" || [ -n "$(pgroup_members "$pid")" ]; then
        left_running=$((left_running + 1)); echo "$how while $when: encoder group $pid still running" >>"$WORK/stopped.detail"
        kill -KILL -- "-$pid" 2>/dev/null
      fi
    done
    if pgrep -f "lame --quiet $DATA" >/dev/null; then
      left_running=$((left_running + 1)); echo "$how while $when: lame still running" >>"$WORK/stopped.detail"
    fi
    if [ -e "$DATA/.CALL0001.new.mp3" ]; then
      half_made=$((half_made + 1)); echo "$how while $when: the temporary MP3 was left" >>"$WORK/stopped.detail"
    fi
    if [ "$when" = encoding ] && [ -e "$DATA/CALL0001.mp3" ]; then
      half_made=$((half_made + 1)); echo "$how while $when: an MP3 was made although the request was stopped" >>"$WORK/stopped.detail"
    fi
    if ! cmp -s "$DATA/CALL0001.WAV" "$WORK/stopped.wav"; then
      half_made=$((half_made + 1)); echo "$how while $when: the recording changed" >>"$WORK/stopped.detail"
    fi
    # The next request makes (or sends) the whole file.
    local sent=$DATA/CALL0001.mp3
    [ "$when" = sending ] && sent=$DATA/CALL0001.WAV
    if ! cgi ansamatweb "$query" AMW_ENC_DIR="$enc" >"$enc/next.out" 2>"$enc/next.err" ||
      [ -s "$enc/next.err" ] || [ ! -s "$sent" ] ||
      ! cmp -s <(tail -c "$(stat -c %s "$sent")" "$enc/next.out") "$sent"; then
      next_failed=$((next_failed + 1)); echo "$how while $when: the next request failed" >>"$WORK/stopped.detail"
    fi
    echo "$how while $when: $outcome $(head -c 200 "$enc/err")" >>"$WORK/stopped.outcomes"
  done
  record locks.stopped_requests \
    "requests_stopped=$stopped encoders_left_running=$left_running half_made_or_changed=$half_made next_request_failed=$next_failed" \
    $((left_running + half_made + next_failed)) "$WORK/stopped.detail"
}

need locks.cloexec_and_flush ansamatweb amw_ports amw_config && check_open_flags_and_flush
need locks.encoder_descriptors ansamatweb && check_encoder_descriptors
need locks.killed_holder ansamatweb amw_ports amw_config && check_killed_holder
need locks.killed_encoder_holder ansamatweb && check_killed_encoder_holder
need locks.stopped_requests ansamatweb && check_stopped_requests
