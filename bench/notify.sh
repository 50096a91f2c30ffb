# notify.sh: the rows of amw_notify. Sourced by bench/run after its helpers.
#
# "amw_notify --once, 10k calls, nothing new": a check that finds nothing to mail and nothing
# to judge, against index_lister on the same directory (the state and the judged recordings
# read once as bytes, the directory listed, a stat of each index: all that such a check must
# do). The row "…, vs index_reader" is the same check against index_reader, which opens
# every index, as the floor was before. "amw_notify hand-over after an index appears": seconds
# from an index file written in place to the start of sendmail, with notify_attach=none, the
# watching service running (goal: 3 s, the 2 s settling included).

# A copy of the 10k-call set with amw_notify configured and its first run done. Sets
# notify_dir; sendmail is a script that notes the moment it starts.
notify_set() {
  local source
  source=$(data_set calls 10000)
  notify_dir=$data/notify-10000
  rm -rf "$notify_dir"
  cp -a "$source" "$notify_dir"
  sed -i "s#$source/#$notify_dir/#g" "$notify_dir/ansamatweb.cfg"
  notify_stamps=$out/notify-stamps
  printf '#!/bin/sh\ndate +%%s.%%N >>%s\ncat >/dev/null\n' "$notify_stamps" >"$out/notify-sendmail"
  chmod +x "$out/notify-sendmail"
  printf 'notify_mail_to=owner@example.org\r\nnotify_attach=none\r\nnotify_kinds=recordings,voice,data\r\nnotify_sendmail=%s\r\n' \
    "$out/notify-sendmail" >>"$notify_dir/ansamatweb.cfg"
  ANSAMAT=$notify_dir "$bin/amw_notify" --once
  judge_every_recording "$notify_dir"
}

# judge_every_recording DIR: a judged-recordings file that holds every recording the state
# knows, as if the service had worked through its backlog (at its pace, 10,000 calls would take
# some 40 minutes): otherwise each --once run would judge 20 more and the row would measure
# them. The identities are the state's, escaped alike; the simulator's recordings are silence.
judge_every_recording() {
  local dir=$1
  LC_ALL=C awk 'BEGIN { ORS = "\r\n"; print "amw_judged 1" }
    /^call / {
      identity = $0
      sub(/\r$/, "", identity)
      sub(/^call [a-z]+ [0-9]+ /, "", identity)
      # A call without a recording has nothing after its last separator.
      if (identity !~ /\\x1f$/) { print "judged no_message silence 0 0 0 " identity; ++count }
    }
    END { print "end " count + 0 }' "$dir/amw_notify.dat" >"$dir/amw_judged.dat.new"
  mv "$dir/amw_judged.dat.new" "$dir/amw_judged.dat"
  give_to_bench_user "$dir/amw_judged.dat"
}

# notify_once_case NAME BASELINE...: the check with nothing new against a baseline.
notify_once_case() {
  local name=$1 result
  shift
  wanted "$name" || return 0
  echo "bench: $name" >&2
  local reps=$(( (25 + scale - 1) / scale ))
  if ! result=$("$tools/runner" --reps "$reps" --max-seconds 20 --stderr "$out/stderr.log" \
      -- "ANSAMAT=$notify_dir" "$bin/amw_notify" --once \
      --- "ANSAMAT=$notify_dir" "$@"); then
    record "$name" amw_notify max 1.1 failed
    return 0
  fi
  record_runner "$name" amw_notify 1.1 "$result"
}

notify_handover_case() {
  local name="amw_notify hand-over after an index appears, s" rounds=$((scale > 1 ? 4 : 10))
  wanted "$name" || return 0
  echo "bench: $name" >&2
  : >"$notify_stamps"
  # The sendmail stub runs as the data directory's owner, whom amw_notify becomes under root.
  [ "$(id -u)" != 0 ] || chown nobody: "$notify_stamps"
  ANSAMAT=$notify_dir "$bin/amw_notify" 2>>"$out/stderr.log" &
  local watcher=$! latencies=() i number started
  sleep 0.5
  for i in $(seq "$rounds"); do
    number=$(printf '%04d' $((9000 + i)))
    rm -f "$notify_dir/CALL$number.IDX"
    started=$(date +%s.%N)
    printf 'Bench %s\r\n%s\r\n%s\r\n0\r\nPrivat\r\nCALL%s.WAV\r\n0\r\n0\r\n' "$i" "$(date +%d.%m.%Y)" \
      "$(date +%H:%M:%S)" "$number" >"$notify_dir/CALL$number.IDX"
    for _ in $(seq 100); do
      [ "$(wc -l <"$notify_stamps")" -ge "$i" ] && break
      sleep 0.05
    done
    latencies+=("$(awk -v s="$started" -v e="$(sed -n "${i}p" "$notify_stamps")" \
      'BEGIN { if (e == "") print 5; else printf "%.3f", e - s }')")
    rm -f "$notify_dir/CALL$number.IDX"
  done
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  read -r median low high < <(printf '%s\n' "${latencies[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }')
  record "$name" amw_notify max 3 "$median" "$low" "$high" "" "" "" "" "" "$rounds"
}

notify_once_name="amw_notify --once, 10k calls, nothing new"
notify_once_name_every_index="amw_notify --once, 10k calls, vs index_reader"
baseline "$notify_once_name" "index_lister: the state and the judged recordings read once, the directory listed, a stat of each index"
baseline "$notify_once_name_every_index" "index_reader: lists the directory and reads every index file to its end"

notify_cases() {
  wanted "amw_notify --once|amw_notify hand-over" || return 0
  if [ ! -x "$bin/amw_notify" ]; then
    record "$notify_once_name" amw_notify max 1.1 missing
    return 0
  fi
  notify_set
  notify_once_case "$notify_once_name" "$tools/index_lister" "$notify_dir" amw_notify.dat \
    amw_judged.dat
  notify_once_case "$notify_once_name_every_index" "$tools/index_reader" "$notify_dir"
  notify_handover_case
}
