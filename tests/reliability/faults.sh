# faults.sh: every writer killed at each of its system calls in turn, and each of its writes,
# flushes, renames and links failed once with ENOSPC and EIO.
#
# A writer is one request that changes files of the data directory. After each fault the
# directory must be in the state before the request or in the state after it, byte for byte
# (temporary and lock files aside), and a plain repeat of the request must succeed and leave
# no temporary file behind. For the move the state in between is allowed too, as long as
# every file of the call is in exactly one of the two directories, unchanged. Where a writer
# keeps an old file, the old file may also be a copy of the file as it was (the writer kept
# it and then died or failed before its commit): never absent, always a whole generation.
set -uo pipefail
source "$SUITE/lib.sh"

# The writers: name, program, query, and the file with its old file where it keeps one. The
# fixture below holds the files each one changes.
writers=(
  "heard_flag ansamatweb change=0001"
  "toggle amw_ports skipstatus=4930123456 ansamat.prt am-prt.old"
  "option_update amw_config isdn_controller=2 ansamat.cfg am-cfg.old"
  "sort_rules ansamatweb sorting=&display=voice&display=recvoice&target=Privat"
  "move ansamatweb move_call=0001"
  "mp3_creation ansamatweb play_mp3=0001"
)

# Names that are temporary files of a writer or locks; after a fault these may remain, after
# the repeat only the locks.
temporary_names='^\./(trash/)?(am-...\.new|amcfg\.new|\.[^ /]*\.new|\.[^ /]*\.new\.mp3|\.[^ /]*\.old\.new) '
lock_names='^\./(trash/)?\.[^ /]*\.lock '

# The fixture: a small configuration (few system calls), one call with a recording, the
# rule table, the configuration and their old files, sort rules of this client.
make_template() {
  local sample=$WORK/faults.sample
  "$BIN/amw_simulate" --dir "$sample" >/dev/null 2>&1
  TEMPLATE=$WORK/faults.template
  rm -rf "$TEMPLATE"
  mkdir -p "$TEMPLATE/trash"
  cp "$sample"/CALL0001.* "$sample/ansamat.prt" "$sample/ansamat.cfg" "$TEMPLATE/"
  sed 's/^4930123456|Privat|/4930123456|Privat (earlier)|/' "$sample/ansamat.prt" >"$TEMPLATE/am-prt.old"
  sed 's/^max_rec_time=120/max_rec_time=90/' "$sample/ansamat.cfg" >"$TEMPLATE/am-cfg.old"
  printf 'list_voice_record=1\r\nlist_voice_call=1\r\nlist_data_call=1\r\nlist_target=All\r\n' \
    >"$TEMPLATE/sortrule.sem.$ADDR"
  DATA=$TEMPLATE small_web_config $'mp3_encoder=lame --quiet\r\n'
  sed -i "s#$TEMPLATE#$WORK/faults.data#g" "$TEMPLATE/ansamatweb.cfg"
}

fresh_fixture() {
  DATA=$WORK/faults.data
  rm -rf "$DATA"
  cp -a "$TEMPLATE" "$DATA"
}

# The state of the data directory: every file with its checksum, the activity log, locks and
# temporary files left out. For the move the trashcan's files count under their own name, so
# any mix of moved and unmoved files of the call compares equal when nothing is lost.
state() {
  snapshot "$DATA" | grep -vE "$temporary_names|$lock_names" |
    if [ "${1:-}" = merged ]; then sed 's#^\./trash/#./#' | sort; else cat; fi
}

temporaries_left() { snapshot "$DATA" | grep -cE "$temporary_names"; }

# run_writer PROGRAM QUERY [STRACE-OPTIONS...]: runs the writer, under strace when options are
# given; output to $WORK/out, errors to $WORK/err; returns its status.
run_writer() {
  local program=$1 query=$2
  shift 2
  cgi_command "$program" "$query"
  if [ $# -gt 0 ]; then
    local last=$((${#CMD[@]} - 1))
    # The shell's own word on a killed child goes nowhere: the status tells it.
    { "${CMD[@]:0:last}" strace -qq -o "$WORK/fault.trace" "$@" "${CMD[last]}" >"$WORK/out" 2>"$WORK/err"; } 2>/dev/null
  else
    "${CMD[@]}" >"$WORK/out" 2>"$WORK/err"
  fi
}

# After a killed run the encoder it started may still be running on its own: let it end, so
# the repeat does not race with it.
wait_for_orphans() {
  local tries=500
  while pgrep -f "lame --quiet .*$WORK/faults.data" >/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return
    sleep 0.01
  done
}

# The states before the writer, after it, and after it ran twice (a switch switches back, an
# update makes the old file a copy of the new one), and the system calls it makes. OLD_COPIED
# is the state before with the old file a copy of the file.
learn_writer() {
  local name=$1 program=$2 query=$3 target=${4:-} old=${5:-}
  fresh_fixture
  BEFORE=$(state) BEFORE_MERGED=$(state merged) OLD_COPIED=none
  if [ -n "$old" ]; then
    local sum
    sum=$(md5sum <"$DATA/$target" | cut -d' ' -f1)
    OLD_COPIED=$(sed "s#^\./$old .*#./$old $sum#" <<<"$BEFORE")
  fi
  run_writer "$program" "$query" -e trace=all
  SYSCALLS=$(grep -oE '^[a-z0-9_]+\(' "$WORK/fault.trace" | tr -d '(' | sort -u | grep -vx 'exit_group\|execve')
  AFTER=$(state)
  run_writer "$program" "$query"
  AFTER_TWICE=$(state)
  if [ -s "$WORK/err" ] || [ "$BEFORE" = "$AFTER" ]; then
    echo "$name: the writer itself does not work: $(head -c 300 "$WORK/err")" >>"$DETAIL"
    return 1
  fi
}

# judge NAME PROGRAM QUERY WHAT: checks the state after a fault, then the repeat. Adds to
# LOST (with a line in DETAIL) and to OLD_KEPT / NEW_MADE.
judge() {
  local name=$1 program=$2 query=$3 what=$4 now
  now=$(state)
  if [ "$now" = "$BEFORE" ]; then OLD_KEPT=$((OLD_KEPT + 1))
  elif [ "$now" = "$AFTER" ]; then NEW_MADE=$((NEW_MADE + 1))
  elif [ "$now" = "$OLD_COPIED" ]; then OLD_COPIES=$((OLD_COPIES + 1))
  elif [ "$name" = move ] && [ "$(state merged)" = "$BEFORE_MERGED" ]; then PART_MOVED=$((PART_MOVED + 1))
  else
    LOST=$((LOST + 1))
    { echo "$name, $what: neither the old nor the new state"; diff <(echo "$BEFORE") <(echo "$now") | head -6; } >>"$DETAIL"
  fi
  [ "$name" = mp3_creation ] && wait_for_orphans
  local was=$now
  run_writer "$program" "$query"
  now=$(state)
  local expected=$AFTER
  # From the state after, the repeat is a second run; from every other state it is the first.
  [ "$was" = "$AFTER" ] && expected=$AFTER_TWICE
  if [ -s "$WORK/err" ] || [ "$now" != "$expected" ]; then
    LOST=$((LOST + 1))
    { echo "$name, $what: the repeat did not succeed: $(head -c 200 "$WORK/err")"; diff <(echo "$expected") <(echo "$now") | head -6; } >>"$DETAIL"
  fi
  if [ "$(temporaries_left)" -ne 0 ]; then
    LOST=$((LOST + 1))
    echo "$name, $what: temporary files left after the repeat: $(snapshot "$DATA" | grep -E "$temporary_names" | cut -d' ' -f1 | tr '\n' ' ')" >>"$DETAIL"
  fi
}

# Kills the writer at the Nth call of each system call it makes, N = 1, 2, ... until the run
# completes without being killed.
check_kill_points() {
  local name=$1 program=$2 query=$3 syscall n status
  POINTS=0 OLD_KEPT=0 NEW_MADE=0 PART_MOVED=0 OLD_COPIES=0 LOST=0
  for syscall in $SYSCALLS; do
    for ((n = 1; n < 10000; n++)); do
      fresh_fixture
      run_writer "$program" "$query" -e "trace=$syscall" -e "inject=$syscall:signal=KILL:when=$n"
      status=$?
      [ "$status" -eq 137 ] || break  # ran to the end: no Nth call of this kind
      POINTS=$((POINTS + 1))
      judge "$name" "$program" "$query" "killed at $syscall #$n"
    done
  done
}

# True when the injected fault was a write of an activity log line (it begins with the time
# stamp): a failed log write loses its line and stops nothing.
injected_into_log() {
  grep -qE '^write\([0-9]+, "[0-9]{2}\.[0-9]{2}\.[0-9]{4}/.*INJECTED' "$WORK/fault.trace"
}

# Fails the Nth write, fsync, rename and link once with each error, until there is no Nth.
# Before the fault reaches the replacement's rename nothing may change; a failure is either
# handled (a page, exit code 0) or the run-time error line naming the error, with exit code 74
# (EX_IOERR).
check_injected_errors() {
  local name=$1 program=$2 query=$3 syscall error n status
  INJECTED=0 UNREPORTED=0 CHANGED_EARLY=0 OLD_KEPT=0 NEW_MADE=0 PART_MOVED=0 OLD_COPIES=0 LOST=0
  local -A message=([ENOSPC]="No space left on device" [EIO]="Input/output error")
  for syscall in write fsync rename link; do
    grep -qx "$syscall" <<<"$SYSCALLS" || continue
    for error in ENOSPC EIO; do
      for ((n = 1; n < 10000; n++)); do
        fresh_fixture
        run_writer "$program" "$query" -e trace="$syscall,rename,link" -e "inject=$syscall:error=$error:when=$n"
        status=$?
        grep -q INJECTED "$WORK/fault.trace" || break
        INJECTED=$((INJECTED + 1))
        local what="$syscall #$n failed with $error"
        if [ "$status" -ne 0 ]; then
          if [ "$status" -ne 74 ] || ! grep -qE "^$program: .*: ${message[$error]}$" "$WORK/err"; then
            UNREPORTED=$((UNREPORTED + 1))
            echo "$name, $what: exit $status without the run-time error line: $(head -c 200 "$WORK/err")" >>"$DETAIL"
          fi
        elif [ -s "$WORK/err" ]; then
          UNREPORTED=$((UNREPORTED + 1))
          echo "$name, $what: exit 0 with errors: $(head -c 200 "$WORK/err")" >>"$DETAIL"
        fi
        # Faults before the first rename (the commit) must leave everything as it was. The
        # move has no one commit (each file is renamed on its own, and the others still go
        # when one fails), nor has the encoder's run.
        if awk '/INJECTED/ {exit} /^(rename|renameat2?)\(/ {found = 1} END {exit !found}' "$WORK/fault.trace"; then :
        elif injected_into_log; then :  # the log line is lost, and the request goes on
        elif [ "$name" != mp3_creation ] && [ "$name" != move ] && [ "$(state)" != "$BEFORE" ] &&
          [ "$(state)" != "$OLD_COPIED" ]; then
          CHANGED_EARLY=$((CHANGED_EARLY + 1))
          { echo "$name, $what: changed files before the commit"; diff <(echo "$BEFORE") <(state) | head -6; } >>"$DETAIL"
        fi
        judge "$name" "$program" "$query" "$what"
      done
    done
  done
}

check_writers() {
  make_template
  local entry name program query target old
  for entry in "${writers[@]}"; do
    read -r name program query target old <<<"$entry"
    DETAIL=$WORK/faults.$name.detail
    : >"$DETAIL"
    need "kill.$name" "$program" || continue
    if ! learn_writer "$name" "$program" "$query" "$target" "$old"; then
      record "kill.$name" "writer_failed=1" 1 "$DETAIL"
      continue
    fi
    check_kill_points "$name" "$program" "$query"
    local figures="kill_points=$POINTS old_kept=$OLD_KEPT new_made=$NEW_MADE"
    [ "$name" = move ] && figures+=" partly_moved=$PART_MOVED"
    [ -n "$old" ] && figures+=" old_file_copied=$OLD_COPIES"
    record "kill.$name" "$figures" "$LOST" "$DETAIL"
    : >"$DETAIL"
    check_injected_errors "$name" "$program" "$query"
    figures="faults_injected=$INJECTED old_kept=$OLD_KEPT new_made=$NEW_MADE"
    [ "$name" = move ] && figures+=" partly_moved=$PART_MOVED"
    [ -n "$old" ] && figures+=" old_file_copied=$OLD_COPIES"
    record "inject.$name" "$figures unreported=$UNREPORTED changed_before_commit=$CHANGED_EARLY" \
      $((LOST + UNREPORTED + CHANGED_EARLY)) "$DETAIL"
  done
}

check_writers
