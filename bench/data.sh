# data.sh: the data sets of the benchmarks, made with the answering-machine simulator and
# cached under build/bench/data, one directory per kind and size. Sourced by bench/run.
#
# A set is made again when the simulator binary or data_version changes; the cases change
# their sets only in ways that keep the size (a flag toggled, an option set to the same value,
# activity-log lines), so a cached set stays comparable from run to run.

data_version=1

# The account of every set: nobody logs in (the address is admitted freely), so the
# password is a throwaway that nobody knows.
bench_password_hash() {
  local secret
  secret=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  if command -v openssl >/dev/null; then openssl passwd -6 "$secret"; else echo "$secret"; fi
}

# simulate_set DIR CALLS LOG_LINES: a data directory with its ansamatweb.cfg, admitting the
# benchmark's client address without a session token. The settings lines are logged, as an
# installed configuration does by default: the rows stay comparable with the runs before the
# simulator wrote amw_log_settings=no; the quiet set has that line.
simulate_set() {
  local dir=$1 calls=$2 log_lines=$3
  "$simulator" --dir "$dir" --calls "$calls" --log-lines "$log_lines" --web-config \
    --user bench --password-hash "$(bench_password_hash)" --encoder "" >/dev/null
  sed -i '/^amw_log_settings=/d' "$dir/ansamatweb.cfg"
  echo "free_access_for_ip=$client_addr" >>"$dir/ansamatweb.cfg"
}

# make_big_wav FILE MIB: the recording of call 0001, a RIFF header and random samples.
make_big_wav() {
  local wav=$1 bytes=$(($2 * 1024 * 1024))
  {
    printf 'RIFF'; le32 $((bytes - 8)); printf 'WAVEfmt '; le32 16
    le16 1; le16 1; le32 8000; le32 16000; le16 2; le16 16
    printf 'data'; le32 $((bytes - 44))
    head -c $((bytes - 44)) /dev/urandom
  } >"$wav"
}
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# A port table of N entries; entry N/2 has the key ports_toggle_key.
make_port_table() {
  local table=$1 entries=$2
  awk -v n="$entries" 'BEGIN {
    printf "# AnsaMat ports: own number|Name|Welcome|Reaction|MaxRecTime|AnswerDelay|Active|Ringing|CallBack\r\n"
    for (i = 1; i <= n; i++)
      printf "49%08d|Port %d|c:\\ansamat\\wav\\port%d.wav|%d|*|3|%d|*|*\r\n", i, i, i, i % 4, i % 3 != 0
  }' >"$table"
}
ports_toggle_key() { printf '49%08d' $(($1 / 2)); }

# A machine configuration of N option lines; option N/2 is the one the case updates.
make_machine_config() {
  local cfg=$1 options=$2
  awk -v n="$options" 'BEGIN {
    printf "# AnsaMat configuration\r\n[AnsaMat]\r\n"
    for (i = 1; i <= n; i++) printf "bench_option_%05d=value %d\r\n", i, i
  }' >"$cfg"
}
config_option_name() { printf 'bench_option_%05d' $(($1 / 2)); }

# The four-line sort rules file of the benchmark's client, as a client of before the list's
# own choices has it: every row, oldest first. Without it the client would be new and see a
# page of 50, newest first, and the calls list cases would measure another page.
write_four_line_sort_rules() {
  printf '%s\r\n' list_voice_record=1 list_voice_call=1 list_data_call=1 list_target=All \
    >"$1/sortrule.sem.$client_addr"
}

# give_to_bench_user PATH...: run as root, the cases run as nobody (bench/run), on files of
# nobody's.
give_to_bench_user() {
  if [ "$(id -u)" = 0 ]; then chown -R nobody: "$@"; fi
}

# data_set KIND SIZE: prints the directory of the set, making it first when needed; the
# client's sort rules are the four lines every time.
data_set() {
  local kind=$1 size=$2 dir="$data/$1-$2"
  local key
  key="$data_version $(sha1sum <"$simulator" | cut -c1-40) $client_addr"
  if [ -f "$dir.stamp" ] && [ "$(cat "$dir.stamp")" = "$key" ]; then
    # The programs append to their activity log on every run: start each run with an
    # empty one, so that a cached set does not grow from run to run.
    : >"$dir/ansamatweb.log"
    write_four_line_sort_rules "$dir"
    give_to_bench_user "$dir/ansamatweb.log" "$dir/sortrule.sem.$client_addr"
    echo "$dir"
    return
  fi
  echo "bench: making data set $kind-$size" >&2
  rm -rf "$dir" "$dir.stamp"
  case "$kind" in
    calls) simulate_set "$dir" "$size" 10 ;;
    # The same calls, each recording with a made transcript of two lines.
    transcribed) simulate_set "$dir" "$size" 10; "$transcribed" --data "$dir" >/dev/null ;;
    log) simulate_set "$dir" 10 "$size" ;;
    wav) simulate_set "$dir" 1 10; make_big_wav "$dir/CALL0001.WAV" "${size%M}" ;;
    ports) simulate_set "$dir" 1 10; make_port_table "$dir/ansamat.prt" "$size" ;;
    config) simulate_set "$dir" 1 10; make_machine_config "$dir/ansamat.cfg" "$size" ;;
    empty) simulate_set "$dir" 0 0 ;;
    quiet) simulate_set "$dir" 0 0; echo "amw_log_settings=no" >>"$dir/ansamatweb.cfg" ;;
    *) echo "bench: unknown data set $kind" >&2; return 1 ;;
  esac
  write_four_line_sort_rules "$dir"
  give_to_bench_user "$dir"
  echo "$key" >"$dir.stamp"
  echo "$dir"
}
