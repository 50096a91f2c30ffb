# judgement.sh: the row of the recording judgement. Sourced by bench/run after its helpers.
#
# "judgement, 60 s A-law recording": amw_judge on a minute of speech with its pauses, 8 kHz
# A-law as the machine records it, against spectral_floor (the samples decoded and one
# 256-point FFT per 20 ms frame: the least work of any spectral test). The recording is made
# once with espeak-ng and sox and cached with the data sets.

judgement_recording() {
  judgement_wav=$data/judgement-60s.wav
  [ -s "$judgement_wav" ] && return 0
  local work
  work=$(mktemp -d)
  local parts=() i=0
  for sentence in "Hallo, hier ist Peter. Ruf mich bitte zurück, es ist dringend." \
      "Guten Tag, hier spricht die Praxis Doktor Müller. Ihr Termin morgen fällt leider aus." \
      "Hi, it's Sarah. Call me back when you get this, it's about Saturday." \
      "This is a message for John about the delivery on Friday."; do
    i=$((i + 1))
    espeak-ng -v "$([ "$i" -le 2 ] && echo de || echo en-gb)" -w "$work/$i.raw.wav" "$sentence"
    sox "$work/$i.raw.wav" -r 8000 -c 1 -b 16 "$work/$i.wav" gain -n -3 sinc 300-3400 pad 0 1
    parts+=("$work/$i.wav")
  done
  sox "${parts[@]}" "${parts[@]}" "${parts[@]}" "${parts[@]}" "$work/minute.wav"
  sox "$work/minute.wav" -r 8000 -c 1 -e a-law -b 8 "$judgement_wav" trim 0 60
  rm -rf "$work"
}

judgement_case() {
  local name="judgement, 60 s A-law recording" result
  baseline "$name" "spectral_floor: decodes the samples, one 256-point FFT per 20 ms frame"
  wanted "$name" || return 0
  if [ ! -x "$bin/amw_judge" ]; then
    record "$name" amw_judge max 1.5 missing
    return 0
  fi
  if ! command -v espeak-ng >/dev/null || ! command -v sox >/dev/null; then
    echo "bench: $name: espeak-ng or sox is missing (bench/packages.txt)" >&2
    record "$name" amw_judge max 1.5 failed
    return 0
  fi
  echo "bench: $name" >&2
  judgement_recording
  local reps=$(( (40 + scale - 1) / scale ))
  if ! result=$("$tools/runner" --reps "$reps" --max-seconds 20 --stderr "$out/stderr.log" \
      --expect "message" -- "$bin/amw_judge" "$judgement_wav" \
      --- "$tools/spectral_floor" "$judgement_wav"); then
    record "$name" amw_judge max 1.5 failed
    return 0
  fi
  record_runner "$name" amw_judge 1.5 "$result"
}
