#!/usr/bin/env bash
# service_sets.sh COMMAND MODEL DIR OUT BIN: the recordings of make_sets.sh's DIR transcribed as
# the service does it: each recording a new call of a data directory, judged and then
# transcribed by amw_notify --once (BIN holds it and amw_simulate) with transcribe_command=
# COMMAND and transcribe_model= MODEL, so that the command hears only the span in which the
# judgement found speech. Writes OUT.heard.tsv (file, text) as transcribe_sets.sh does. Run as
# root, the data directory is given to nobody, whom amw_notify becomes.
set -euo pipefail
command=${1:?usage: service_sets.sh COMMAND MODEL DIR OUT BIN} model=${2:?} dir=${3:?} out=${4:?} bin=${5:?}
data=$(mktemp -d "${TMPDIR:-/tmp}/amw-service-sets-XXXXXX")
[ -n "${AMW_KEEP:-}" ] || trap 'rm -rf "$data"' EXIT
rmdir "$data"
"$bin/amw_simulate" --dir "$data" --calls 0 --log-lines 0 --web-config >/dev/null 2>&1
give() { [ "$(id -u)" -ne 0 ] || chown -R nobody: "$data"; }

: >"$out.heard.tsv.new"
for language in de en; do
  rm -rf "$data"/CALL* "$data"/amw_* "$data/.amw"* "$data/amw_transcripts"
  {
    printf 'transcribe_command=%s\r\n' "$command"
    printf 'transcribe_model=%s\r\n' "$model"
    printf 'transcribe_language=%s\r\n' "$language"
  } >"$data/service.cfg"
  cat "$data/ansamatweb.cfg" "$data/service.cfg" | grep -av '^transcribe_\|^notify_' >"$data/cfg.new" || true
  cat "$data/service.cfg" >>"$data/cfg.new"
  mv "$data/cfg.new" "$data/ansamatweb.cfg"
  give
  ANSAMAT=$data "$bin/amw_notify" --once 2>/dev/null  # the first run: nothing there yet
  number=1000
  declare -A file_of=()
  while IFS=$'\t' read -r file _ spoken _; do
    [ "$spoken" = "$language" ] || continue
    number=$((number + 1))
    cp "$dir/$file" "$data/CALL$number.WAV"
    seconds=$(soxi -D "$dir/$file" | awk '{printf "%d", $1 + 0.999}')
    printf 'Caller %s\r\n%s\r\n%s\r\n%s\r\nPrivat\r\nCALL%s.WAV\r\n0\r\n0\r\n' "$number" \
      "$(date '+%d.%m.%Y')" "$(date '+%H:%M:%S')" "$seconds" "$number" >"$data/CALL$number.IDX"
    file_of[$number]=$file
  done <"$dir/sets.tsv"
  give
  sleep 2.1  # settled
  ANSAMAT=$data "$bin/amw_notify" --once 2>/dev/null
  for number in "${!file_of[@]}"; do
    text=
    for kept in "$data"/amw_transcripts/*.txt; do
      [ -f "$kept" ] || continue
      if sed -n 2p "$kept" | grep -q "^$number\\\\x1f"; then
        [ "$(sed -n 3p "$kept")" = text ] && text=$(tail -n +4 "$kept" | tr '\n\t' '  ')
        break
      fi
    done
    printf '%s\t%s\n' "${file_of[$number]}" "$text" >>"$out.heard.tsv.new"
  done
  unset file_of
done
mv "$out.heard.tsv.new" "$out.heard.tsv"
