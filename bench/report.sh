# report.sh: turns the recorded cases into the table that bench/run prints and its CSV.
# Sourced by bench/run.
#
# Besides the cases it derives two goals: the calls list at 100k calls takes at most 11
# times its time at 10k calls (shown beside the same growth of the baseline, for scale), and
# every program's peak memory stays under 8 MiB.

memory_goal_kib=$((8 * 1024))

# write_report RESULTS_TSV CSV_FILE [BASELINES_TSV]
write_report() {
  local rows
  rows=$(awk -F'\t' -v OFS='\t' -v memory_goal="$memory_goal_kib" '
    function met(kind, value, goal) {
      if (value !~ /^[0-9.]+$/) return value
      return (kind == "max" ? value + 0 <= goal + 0 : value + 0 >= goal + 0) ? "yes" : "no"
    }
    function goal_text(kind, goal) { return (kind == "max" ? "<= " : ">= ") goal }
    {
      name = $1; program = $2; kind = $3; goal = $4; median = $5
      print name, program, median, $6, $7, $8, goal_text(kind, goal), met(kind, median, goal), $13, $11, $12
      if ($8 != "") { if (!(program in peak) || $8 + 0 > peak[program]) peak[program] = $8 + 0 }
      if (!(program in order)) { order[program] = ++programs; names[programs] = program }
      seconds[name] = $9; baseline_seconds[name] = $10
    }
    END {
      small = seconds["calls list, 10k calls"]; large = seconds["calls list, 100k calls (9,999 with links)"]
      if (small > 0 && large > 0) {
        scaling = sprintf("%.4f", large / small)
        print "calls list, 100k / 10k calls", "ansamatweb", scaling, "", "", "", "<= 11", met("max", scaling, 11), "", "", ""
      }
      # The same for the baseline: how much of the growth the file system itself brings.
      small = baseline_seconds["calls list, 10k calls"]
      large = baseline_seconds["calls list, 100k calls (9,999 with links)"]
      if (small > 0 && large > 0)
        print "index reader, 100k / 10k calls", "index_reader", sprintf("%.4f", large / small), "", "", "", "", "", "", "", ""
      for (i = 1; i <= programs; i++) {
        p = names[i]
        if (!(p in peak)) continue
        print "peak memory, " p, p, "", "", "", peak[p], "< 8 MiB", peak[p] < memory_goal ? "yes" : "no", "", "", ""
      }
    }' "$1")

  {
    echo "case,program,median_ratio,min_ratio,max_ratio,peak_memory_kib,goal,met,pairs,program_bytes,baseline_bytes"
    awk -F'\t' -v OFS=',' '{ $1 = $1; for (i = 1; i <= NF; i++) if ($i ~ /[,"]/) $i = "\"" $i "\""; print }' <<<"$rows"
  } >"$2"

  echo
  if [ -s "${3:-}" ]; then
    echo "Each case against the least work that gives the same answer:"
    awk -F'\t' '{ printf "  %-36s %s\n", $1, $2 }' "$3"
    echo
  fi
  printf '%-48s %8s  %-17s %10s  %-7s %s\n' case ratio "min to max" "peak mem" goal met
  awk -F'\t' '{
    spread = ($4 != "" ? sprintf("%.2f to %.2f", $4, $5) : "")
    ratio = ($3 ~ /^[0-9.]+$/ ? sprintf("%.2f", $3) : $3)
    memory = ($6 != "" ? sprintf("%.1f MiB", $6 / 1024) : "")
    printf "%-48s %8s  %-17s %10s  %-7s %s\n", $1, ratio, spread, memory, $7, $8
  }' <<<"$rows"
  echo
  echo "ratio: program time / baseline time (through lighttpd: requests per second, program / baseline;"
  echo "log bytes: the bytes themselves)"
  echo "CSV: $2"
}
