#!/usr/bin/env bash
# transcribe_sets.sh COMMAND MODEL DIR OUT: runs amw_transcribe on every recording of
# make_sets.sh's DIR, one process each, as the service runs it: pinned to two cores
# (taskset -c 0,1), measured by /usr/bin/time -v. Writes OUT.heard.tsv (file, text) and
# OUT.runs.tsv (file, seconds taken, peak memory in KiB, seconds of sound). A run that
# fails ends this script with the command's own message.
set -euo pipefail
command=${1:?usage: transcribe_sets.sh COMMAND MODEL DIR OUT} model=${2:?} dir=${3:?} out=${4:?}
: >"$out.heard.tsv.new"
: >"$out.runs.tsv.new"
measure=$(mktemp)
text=$(mktemp)
trap 'rm -f "$measure" "$text"' EXIT
while IFS=$'\t' read -r file _ language _; do
  if ! /usr/bin/time -v -o "$measure" taskset -c 0,1 \
      "$command" --model "$model" --language "$language" "$dir/$file" >"$text"; then
    echo "transcribe_sets: amw_transcribe failed on $file" >&2
    exit 1
  fi
  printf '%s\t%s\n' "$file" "$(tr '\n\t' '  ' <"$text")" >>"$out.heard.tsv.new"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0
           for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$measure")
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$measure")
  printf '%s\t%s\t%s\t%s\n' "$file" "$wall" "$peak" "$(soxi -D "$dir/$file")" >>"$out.runs.tsv.new"
done <"$dir/sets.tsv"
mv "$out.heard.tsv.new" "$out.heard.tsv"
mv "$out.runs.tsv.new" "$out.runs.tsv"
