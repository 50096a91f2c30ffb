#!/usr/bin/env bash
# make_set.sh: makes the labelled set of recordings the judgement is measured on.
#
#   make_set.sh OUT_DIR WAV_VARIANT
#
# Writes the recordings and OUT_DIR/labels.tsv: one line each, the file, its label (message or
# no message), its group, and for some the window (seconds) its speech must start in. Speech
# comes from espeak-ng's de, en-gb and en-us voices, passed through the telephone band
# (300-3400 Hz) and coded as the machine codes it (8 kHz A-law) unless the group is about
# another format; tones and noise come from sox. A message holds at least 0.7 s of spoken
# words, no message at most 0.5 s: each spoken part is measured with its silence trimmed, and
# one that falls between stops the run, so that no label is a guess.
set -euo pipefail
out=$1 variant=$2
mkdir -p "$out"
rm -f "$out"/*.wav "$out/labels.tsv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
labels=$out/labels.tsv
line=(-r 8000 -c 1 -b 16 -e signed-integer)  # the intermediate form: the line, linear
a_law=(-r 8000 -c 1 -e a-law -b 8)

add() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "${4:-}" >>"$labels"; }

# spoken FILE: its length in seconds without the silence before and after.
spoken() {
  sox "$1" "$work/trimmed.wav" silence 1 0.02 -45d reverse silence 1 0.02 -45d reverse
  soxi -D "$work/trimmed.wav"
}

# say NAME VOICE SPEED TEXT LABEL: the words as the line carries them, in $work/NAME.wav, their
# spoken length checked against the label.
say() {
  local name=$1 voice=$2 speed=$3 text=$4 label=$5 length
  espeak-ng -v "$voice" -s "$speed" -w "$work/$name.raw.wav" "$text"
  sox "$work/$name.raw.wav" "${line[@]}" "$work/$name.wav" gain -n -3 sinc 300-3400
  length=$(spoken "$work/$name.wav")
  if ! awk -v l="$length" -v label="$label" \
      'BEGIN { exit !(label == "message" ? l >= 0.7 : l <= 0.5) }'; then
    echo "make_set: \"$text\" ($voice) lasts $length s, not what a $label holds" >&2
    exit 1
  fi
}

# phone IN NAME LABEL GROUP [START]: IN coded as the machine codes it, as NAME.wav in the set.
phone() {
  sox "$1" "${a_law[@]}" "$out/$2.wav"
  add "$2.wav" "$3" "$4" "${5:-}"
}

silence() { sox -n "${line[@]}" "$work/$1.wav" trim 0 "$2"; }

# tone NAME ON OFF COUNT FREQUENCY...: COUNT cadences of ON seconds of the frequencies mixed,
# OFF seconds of silence.
tone() {
  local name=$1 on=$2 off=$3 count=$4
  shift 4
  local effects=(synth "$on" sine "$1")
  shift
  for frequency in "$@"; do effects+=(synth "$on" sine mix "$frequency"); done
  sox -n "${line[@]}" "$work/$name.wav" "${effects[@]}" vol -12dB pad 0 "$off" repeat $((count - 1))
}

# noise NAME KIND SECONDS DB: noise of that colour at DB below full scale.
noise() { sox -n "${line[@]}" "$work/$1.wav" synth "$3" "$2" vol "-$4dB" sinc 300-3400; }

join() {
  local target=$1
  shift
  sox "$@" "$work/$target.wav"
}
mix() { sox -m -v 1 "$2" -v 1 "$3" "$work/$1.wav"; }

# --- messages: German and English, long and short ------------------------------------------
say de_long de 160 "Hallo, hier ist Peter. Ruf mich bitte zurück, es ist dringend." message
say de_praxis de 175 "Guten Tag, hier spricht die Praxis Doktor Müller. Ihr Termin morgen um zehn Uhr fällt leider aus." message
say de_later de 175 "Ich komme heute etwas später." message
say de_ruf de 140 "Ruf zurück." message
say de_binsch de 95 "Ich bin's." message
say gb_long en-gb 170 "Hi, it's Sarah. Call me back when you get this, it's about Saturday." message
say gb_delivery en-gb 175 "This is a message for John about the delivery on Friday." message
say gb_call en-gb 150 "Call me back." message
say gb_me en-gb 110 "It's me." message
say us_long en-us 175 "Hey, it's Mike, just checking in. Talk to you later." message
say us_dentist en-us 175 "Your appointment is confirmed for Tuesday at three." message
say us_please en-us 150 "Please call back." message
for name in de_long de_praxis de_later de_ruf de_binsch gb_long gb_delivery gb_call gb_me \
            us_long us_dentist us_please; do
  phone "$work/$name.wav" "speech_$name" message speech
done

# The short ones at the border, and the words of a caller who hung up at the greeting.
say de_hallo de 175 "Hallo?" "no message"
say de_hallo_slow de 130 "Hallo?" "no message"
say de_ja de 175 "Ja?" "no message"
say gb_hello en-gb 175 "Hello?" "no message"
say us_hello en-us 160 "Hello?" "no message"
for name in de_hallo de_hallo_slow de_ja gb_hello us_hello; do
  silence pad_$name 2
  join hung_$name "$work/pad_$name.wav" "$work/$name.wav" "$work/pad_$name.wav"
  phone "$work/hung_$name.wav" "hello_$name" "no message" "short word"
done

# --- what a line carries without a caller -------------------------------------------------
silence silence_5 5
phone "$work/silence_5.wav" silence_5s "no message" silence
silence silence_60 60
phone "$work/silence_60.wav" silence_60s "no message" silence
for db in 60 50 40 30 20; do
  noise white_$db whitenoise 8 "$db"
  phone "$work/white_$db.wav" "noise_white_-${db}dB" "no message" noise
done
for db in 45 25; do
  noise pink_$db pinknoise 8 "$db"
  phone "$work/pink_$db.wav" "noise_pink_-${db}dB" "no message" noise
done

# Tones of two countries (Germany 425 Hz; the United States' precise tones), a third's
# ringback (the United Kingdom's 400+450 Hz), the machine's beep, a special information tone.
tone dial_de 6 0 1 425
tone dial_us 6 0 1 350 440
tone busy_de 0.48 0.48 8 425
tone busy_us 0.5 0.5 8 480 620
tone ringback_de 1 4 3 425
tone ringback_us 2 4 2 440 480
tone ringback_uk_pair 0.4 0.2 1 400 450
tone ringback_uk_rest 0.4 2 1 400 450
join ringback_uk "$work/ringback_uk_pair.wav" "$work/ringback_uk_rest.wav" \
  "$work/ringback_uk_pair.wav" "$work/ringback_uk_rest.wav" "$work/ringback_uk_pair.wav" \
  "$work/ringback_uk_rest.wav"
tone beep 0.5 4 1 1000
tone sit_1 0.33 0 1 913.8
tone sit_2 0.33 0 1 1370.6
tone sit_3 0.33 1 1 1776.7
join sit "$work/sit_1.wav" "$work/sit_2.wav" "$work/sit_3.wav" "$work/sit_1.wav" \
  "$work/sit_2.wav" "$work/sit_3.wav"
for name in dial_de dial_us busy_de busy_us ringback_de ringback_us ringback_uk beep sit; do
  phone "$work/$name.wav" "tone_$name" "no message" tone
done

# DTMF: a caller keying digits (100 ms each, 100 ms apart), as for a remote enquiry.
digits=()
for pair in "697 1209" "697 1336" "770 1477" "852 1336" "941 1477" "941 1209" "852 1633"; do
  read -r low high <<<"$pair"
  tone "dtmf_${low}_${high}" 0.1 0.1 1 "$low" "$high"
  digits+=("$work/dtmf_${low}_${high}.wav")
done
silence dtmf_pause 1
join dtmf "$work/dtmf_pause.wav" "${digits[@]}" "$work/dtmf_pause.wav" "${digits[@]}"
phone "$work/dtmf.wav" tone_dtmf "no message" tone

# A fax's calling tone (1100 Hz, 0.5 s every 3.5 s), an answer tone (2100 Hz, 3.3 s) and a
# modem's answer tone on a noisy line.
tone fax 0.5 3 4 1100
phone "$work/fax.wav" tone_fax_cng "no message" tone
tone answer 3.3 1 1 2100
phone "$work/answer.wav" tone_answer_2100 "no message" tone
noise answer_noise whitenoise 4.3 40
mix modem "$work/answer.wav" "$work/answer_noise.wav"
phone "$work/modem.wav" tone_modem_noisy "no message" tone
# A caller who waits at the tone and hangs up: the beep, silence, the busy tone.
join beep_busy "$work/beep.wav" "$work/busy_de.wav"
phone "$work/beep_busy.wav" tone_beep_then_busy "no message" tone
# A "Hallo?" at the border, then the busy tone.
join hello_busy "$work/hung_de_hallo_slow.wav" "$work/busy_de.wav"
phone "$work/hello_busy.wav" hello_then_busy "no message" "short word"
noise hello_noise whitenoise "$(soxi -D "$work/hung_gb_hello.wav")" 35
mix hello_noisy "$work/hung_gb_hello.wav" "$work/hello_noise.wav"
phone "$work/hello_noisy.wav" hello_in_noise "no message" "short word"

# --- messages on a real line -------------------------------------------------------------
# Speech with noise: hiss at two levels, pink noise.
for pair in "de_long 30" "gb_long 25" "us_dentist 20"; do
  read -r name db <<<"$pair"
  noise noise_for_$name whitenoise "$(soxi -D "$work/$name.wav")" "$db"
  mix noisy_$name "$work/$name.wav" "$work/noise_for_$name.wav"
  phone "$work/noisy_$name.wav" "noisy_$name" message "speech in noise"
done
noise pink_for_ruf pinknoise "$(soxi -D "$work/de_ruf.wav")" 30
mix noisy_de_ruf "$work/de_ruf.wav" "$work/pink_for_ruf.wav"
phone "$work/noisy_de_ruf.wav" noisy_pink_de_ruf message "speech in noise"
# Speech after ten seconds of silence, and after ten seconds of line noise: its start is
# where the words begin.
silence ten 10
join late_de "$work/ten.wav" "$work/de_later.wav"
phone "$work/late_de.wav" late_after_silence_de message "late speech" "9.9-10.5"
join late_us "$work/ten.wav" "$work/us_please.wav"
phone "$work/late_us.wav" late_after_silence_us message "late speech" "9.9-10.5"
noise ten_noise whitenoise 10 45
join late_gb "$work/ten_noise.wav" "$work/gb_call.wav"
phone "$work/late_gb.wav" late_after_noise_gb message "late speech" "9.9-10.5"
# The machine's beep, the words, then the busy tone after the caller hung up.
join beep_message_busy "$work/beep.wav" "$work/de_ruf.wav" "$work/busy_de.wav"
phone "$work/beep_message_busy.wav" speech_between_tones message speech
# A quiet caller: 25 dB below the others.
sox "$work/gb_delivery.wav" "$work/quiet.wav" vol -25dB
phone "$work/quiet.wav" speech_quiet_gb message speech

# --- every format the machine may write --------------------------------------------------
source_words=$work/de_long.raw.wav
sox "$source_words" -r 8000 -c 1 -e unsigned-integer -b 8 "$out/format_u8_8k.wav" gain -n -3 sinc 300-3400
sox "$source_words" -r 8000 -c 1 -e signed-integer -b 16 "$out/format_s16_8k.wav" gain -n -3 sinc 300-3400
sox "$source_words" -r 8000 -c 1 -e mu-law -b 8 "$out/format_mu_law_8k.wav" gain -n -3 sinc 300-3400
for rate in 11025 16000 22050 44100 48000; do
  sox "$source_words" -r "$rate" -c 1 -e signed-integer -b 16 "$out/format_s16_${rate}.wav" gain -n -3 sinc 300-3400
done
sox "$source_words" -r 8000 -c 2 -e signed-integer -b 16 "$out/format_s16_stereo.wav" gain -n -3 sinc 300-3400
for name in u8_8k s16_8k mu_law_8k s16_11025 s16_16000 s16_22050 s16_44100 s16_48000 s16_stereo; do
  add "format_$name.wav" message format
done
sox "$work/de_long.wav" "${a_law[@]}" "$work/a_law.wav"
for kind in extensible chunks size-zero size-unknown; do
  "$variant" "$kind" "$work/a_law.wav" "$out/format_a_law_$kind.wav"
  "$variant" "$kind" "$out/format_s16_16000.wav" "$out/format_s16_$kind.wav"
  add "format_a_law_$kind.wav" message format
  add "format_s16_$kind.wav" message format
done
# No message in other formats: the busy tone as 8-bit PCM, the hang-up in an extensible header.
sox "$work/busy_us.wav" -r 8000 -c 1 -e unsigned-integer -b 8 "$out/format_u8_busy.wav"
add format_u8_busy.wav "no message" format
sox "$work/hung_gb_hello.wav" -r 16000 -e signed-integer -b 16 "$work/hello_16k.wav"
"$variant" extensible "$work/hello_16k.wav" "$out/format_extensible_hello.wav"
add format_extensible_hello.wav "no message" format
# A recording the machine started and never wrote a sample to; and one in a format that is
# not taken (32-bit float), which is a message in doubt.
"$variant" size-zero "$work/a_law.wav" "$work/header_source.wav"
head -c 44 "$work/header_source.wav" >"$out/empty_header_only.wav"
add empty_header_only.wav "no message" empty
sox "$work/de_later.wav" -e floating-point -b 32 "$out/unreadable_float.wav"
add unreadable_float.wav message unreadable
