#!/usr/bin/env bash
# transcribe.sh: the transcription command measured for each model, as one report.
#
#   bench/transcribe.sh [MODEL...]   (default: openai/whisper-tiny openai/whisper-base
#                                     openai/whisper-small)
#
# Installs amw_transcribe into build/transcribe/venv (scripts/install-transcribe.sh), fetches
# each model from the model hub once into build/transcribe/models, makes the telephone-band
# sets of tests/transcribe/make_sets.sh, and runs the command on every recording, one process
# each, pinned to two cores. Per model and set: word error rate after normalising, the words
# inserted (the -silence and -tone sets add 20 s of silence or busy tone to each recording),
# the real-time factor (seconds taken, the model's loading included, over seconds of sound)
# and the peak memory of the largest run, and the time each model takes to start; then the
# same recordings as the service runs the command (tests/transcribe/service_sets.sh: each a
# new call, transcribed by amw_notify on the judgement's speech span), rows "MODEL, service".
# The report goes to build/bench/transcribe.tsv. Needs the project built (build/bin).
# Needs sox, espeak-ng and pocketsphinx-testdata (bench/packages.txt), and python3-venv.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suite=$top/tests/transcribe
out=$top/build/transcribe
report=$top/build/bench/transcribe.tsv
models=("$@")
[ ${#models[@]} -gt 0 ] || models=(openai/whisper-tiny openai/whisper-base openai/whisper-small)

"$top/scripts/install-transcribe.sh" --venv "$out/venv" >/dev/null
command=$out/venv/bin/amw_transcribe
"$suite/make_sets.sh" "$out/sets"
sox -n -r 8000 -c 1 -e a-law "$out/second.wav" trim 0 1
starts=()
mkdir -p "$(dirname "$report")"
: >"$report.new"
for model in "${models[@]}"; do
  folder=$out/models/${model//\//--}
  [ -f "$folder/model.bin" ] || "$command" --models-dir "$out/models" --fetch --model "$model" >/dev/null
  name=${model##*/}
  "$suite/transcribe_sets.sh" "$command" "$folder" "$out/sets" "$out/$name"
  # The start (the model loaded, one second of silence heard): what every recording pays.
  start=$( { /usr/bin/time -f %e taskset -c 0,1 "$command" --model "$folder" "$out/second.wav" >/dev/null; } 2>&1)
  starts+=("$name $start s")
  "$suite/score.py" "$out/sets/sets.tsv" "$out/$name.heard.tsv" --runs "$out/$name.runs.tsv" |
    awk -v model="$name" 'NR == 1 {if (!header) print "model\t" $0; next} {print model "\t" $0}' \
      header="$([ -s "$report.new" ] && echo 1)" >>"$report.new"
  # As the service runs it: amw_notify gives the command the judgement's speech span only.
  "$suite/service_sets.sh" "$command" "$folder" "$out/sets" "$out/$name-service" "$top/build/bin"
  "$suite/score.py" "$out/sets/sets.tsv" "$out/$name-service.heard.tsv" |
    awk -v model="$name, service" 'NR > 1 {print model "\t" $0 "\t\t"}' >>"$report.new"
done
mv "$report.new" "$report"
column -t -s $'\t' "$report"
printf 'start, the model loaded on two cores: %s\n' "$(IFS=,; echo "${starts[*]}" | sed 's/,/, /g')" |
  tee -a "$report"
