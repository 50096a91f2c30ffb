#!/usr/bin/env bash
# make_sets.sh DIR: the recordings the transcription is measured on, as a telephone gives them.
#
# English: the five read sentences of Debian's pocketsphinx-testdata (71 words). German:
# sentences of an answering machine's callers, spoken by espeak-ng. Every recording is
# band-limited to 300-3400 Hz, 8 kHz, A-law, as the line delivers it, and is there three
# times: alone, followed by 20 s of silence, and followed by 20 s of the busy tone (425 Hz,
# 480 ms on, 480 ms off), where a model tends to invent words. DIR/sets.tsv names each file
# with its set, language and the words said (lower case, no punctuation, numbers as words).
set -euo pipefail
out=${1:?usage: make_sets.sh DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
librivox=/usr/share/pocketsphinx/test/data/librivox
[ -f "$librivox/transcription" ] || { echo "make_sets: $librivox is missing (Debian: pocketsphinx-testdata)" >&2; exit 66; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Without dither (-D): sox's dither is random noise, so every set would differ from the last
# and a model's figures with it.
telephone() { sox -D "$1" -r 8000 -c 1 -e a-law "$2" sinc 300-3400; }

sox -n -r 8000 -c 1 -e a-law "$work/silence.wav" trim 0 20
sox -n -r 8000 -c 1 "$work/beep.wav" synth 0.48 sine 425 vol 0.5 pad 0 0.48
sox -D "$work/beep.wav" -e a-law "$work/tone.wav" repeat 20 trim 0 20

table="$out/sets.tsv.new"
: >"$table"
add() { # add NAME LANGUAGE SOURCE.wav WORDS...: the three forms of one recording
  local name=$1 language=$2 source=$3
  shift 3
  telephone "$source" "$out/$name.wav"
  sox "$out/$name.wav" "$work/silence.wav" "$out/$name-silence.wav"
  sox "$out/$name.wav" "$work/tone.wav" "$out/$name-tone.wav"
  local tail
  for tail in "" -silence -tone; do
    printf '%s\t%s%s\t%s\t%s\n' "$name$tail.wav" "$language" "$tail" "$language" "$*" >>"$table"
  done
}

while read -r line; do
  id=$(sed -E 's/.*\(([^)]*)\)$/\1/' <<<"$line")
  words=$(sed -E 's/<\/?s>//g; s/\([^)]*\)$//' <<<"$line" | xargs)
  add "en-${id##*-}" en "$librivox/$id.wav" "$words"
done <"$librivox/transcription"

# What callers leave: a name, a reason, a time and a number to call back.
german=(
  "hallo hier ist frau schneider ich wollte nur sagen dass der termin am donnerstag ausfällt"
  "guten tag mein name ist peter müller bitte rufen sie mich unter null sieben eins eins zurück"
  "wir haben ihre bestellung erhalten die lieferung kommt nächste woche am montag"
  "hallo mama ich bin heute abend etwas später zu hause bis dann"
  "die praxis ist vom zweiten bis zum zwölften august geschlossen in dringenden fällen wenden sie sich an die vertretung"
  "ich rufe wegen der heizung an der techniker kann morgen früh um acht uhr vorbeikommen"
)
for index in "${!german[@]}"; do
  espeak-ng -v de -s 150 -w "$work/de-$index.wav" "${german[$index]}"
  add "de-$((index + 1))" de "$work/de-$index.wav" "${german[$index]}"
done
mv "$table" "$out/sets.tsv"
