# attacks.sh: the programs attacked as someone who can write the data directory, as a client
# without a login, and as a failing disk would: planted links at every name a program writes,
# forged activity-log lines, heard-flag flips racing deletes and moves, a file system without
# hard links, non-regular files in place of the files read, long escaped values, a full disk,
# a read-only data directory, and the modes of the files the programs make.
set -uo pipefail
source "$SUITE/lib.sh"

# A data directory of the simulator, with an account (the free access still admits every other
# request), the encoder, and the call 0001 with its recording.
attack_template() {
  new_data_dir attack_template
  set_web_option amw_user user
  set_web_option amw_password secret
  set_web_option mp3_encoder "lame --quiet"
  TEMPLATE=$DATA
}

# post PROGRAM BODY [VAR=value...]: a posted form, as the login form sends it.
post() {
  local program=$1 body=$2
  shift 2
  cgi "$program" "" --method POST --body "$body" "$@"
}

# --- planted links ---------------------------------------------------------------------------

# A name a program writes, and the request that writes it.
planted_names=(
  "am-prt.new amw_ports skipstatus=4930123456"
  "am-nam.new amw_caller skipstatus=0301234567"
  "am-act.new amw_remote skipstatus=%2A5"
  "amcfg.new amw_config isdn_controller=2"
  ".am-prt.old.new amw_ports skipstatus=4930123456"
  ".CALL0001.IDX.new ansamatweb change=0001"
  ".sortrule.sem.$ADDR.new ansamatweb sorting=&display=voice&target=Privat"
  "sortrule.sem.$ADDR ansamatweb sorting=&display=voice&target=Privat"
  "192_168_1_20.sem ansamatweb login"
  "amw_logins.new ansamatweb login"
  ".amw_logins.dat.lock ansamatweb login"
  "amw_device.key ansamatweb login"
  ".amw_device.key.lock ansamatweb login"
  "trashcan.sem ansamatweb trashcan"
  ".ansamat.prt.lock amw_ports skipstatus=4930123456"
  ".ansamat.cfg.lock amw_config isdn_controller=2"
  ".callindex.lock ansamatweb change=0001"
  ".callindex.lock ansamatweb deletecall=0001"
  "trash/.callindex.lock ansamatweb move_call=0001"
  ".sortrules.lock ansamatweb sorting=&display=voice&target=Privat"
  ".mp3encoder.lock ansamatweb play_mp3=0001"
  ".CALL0001.new.mp3 ansamatweb play_mp3=0001"
  "trash/CALL0001.WAV ansamatweb move_call=0001"
  "ansamatweb.log ansamatweb "
)

check_planted_links() {
  attack_template
  local outside=$WORK/outside entry name program query kind tried=0 followed=0
  DETAIL=$WORK/attack_links.detail
  : >"$DETAIL"
  for entry in "${planted_names[@]}"; do
    read -r name program query <<<"$entry"
    # A link to a file that exists (overwritten, truncated, appended to?) and to one that
    # does not (created?).
    for kind in existing missing; do
      tried=$((tried + 1))
      clone_data_dir "$TEMPLATE" links
      rm -rf "$outside" && mkdir -p "$outside"
      printf 'precious\r\n' >"$outside/existing"
      rm -f "$DATA/$name"
      ln -s "$outside/$kind" "$DATA/$name"
      if [ "$query" = login ]; then
        post "$program" "name=user&password=secret" >"$WORK/out" 2>"$WORK/err"
      else
        cgi "$program" "$query" >"$WORK/out" 2>"$WORK/err"
      fi
      local why=""
      [ "$(cat "$outside/existing")" = $'precious\r' ] || why+="the linked file changed; "
      [ -e "$outside/missing" ] && why+="the linked name was created; "
      if [ -n "$why" ]; then
        followed=$((followed + 1))
        echo "$name -> $kind, $program '$query': $why" >>"$DETAIL"
      fi
    done
  done
  record attacks.planted_links "names=${#planted_names[@]} links=$tried followed=$followed" \
    "$followed" "$DETAIL"
}

# --- forged activity-log lines ---------------------------------------------------------------

FORGED="01.01.2030/00:00:00 - 10.6.6.6 - User login !"

# The log is forged when a line does not begin with a time stamp of now, or holds a control
# byte other than its CR LF end.
log_forged() {
  LC_ALL=C awk -v year="$(date +%Y)" '
    { if (sub(/\r$/, "") == 0) bad = 1 }
    $0 !~ ("^[0-9][0-9]\\.[0-9][0-9]\\." year "/") { bad = 1 }
    /[\001-\037\177]/ { bad = 1 }
    END { exit !bad }' "$1"
}

check_forged_log() {
  attack_template
  local cr=$'\r' lf=$'\n' esc=$'\e' tried=0 forged=0 route
  DETAIL=$WORK/attack_log.detail
  : >"$DETAIL"
  # How each route sends its bytes: posted, queried, as the client address.
  local routes=(
    "post name=x${cr}${lf}${FORGED}${cr}${lf}Y&password="
    "post name=x${lf}${FORGED}${lf}Y&password="
    "post name=${esc}[2K${esc}[1G${FORGED}&password="
    "query ansamatweb name=x${cr}${lf}${FORGED}${cr}${lf}&password="
    "query ansamatweb callslog=&listonly=x${cr}${lf}${FORGED}"
    "query ansamatweb sorting=&display=voice&target=x${cr}${lf}${FORGED}"
    "query ansamatweb change=0001${cr}${lf}${FORGED}"
    "query amw_config isdn_controller=2${cr}${lf}${FORGED}"
    "query amw_ports skipstatus=1${lf}${FORGED}"
    "address ansamatweb 192.168.1.20${cr}${lf}${FORGED}"
  )
  for route in "${routes[@]}"; do
    tried=$((tried + 1))
    clone_data_dir "$TEMPLATE" forged
    local how=${route%% *} rest=${route#* } program text
    case $how in
      post) post ansamatweb "$rest" >/dev/null 2>&1 ;;
      query)
        program=${rest%% *} text=${rest#* }
        cgi "$program" "$text" >/dev/null 2>&1
        ;;
      address)
        program=${rest%% *} text=${rest#* }
        ADDR=$text cgi "$program" "" >/dev/null 2>&1
        ;;
    esac
    if log_forged "$DATA/ansamatweb.log"; then
      forged=$((forged + 1))
      echo "route $how $(printf '%q' "$rest"): $(grep -c '' "$DATA/ansamatweb.log") lines, a forged one among them" >>"$DETAIL"
    fi
  done
  record attacks.forged_log "routes=$tried forged=$forged" "$forged" "$DETAIL"
}

# --- flips racing deletes and moves ----------------------------------------------------------

ROUNDS=300

# A small data directory with one call and a trashcan.
race_template() {
  DATA=$WORK/race.template
  rm -rf "$DATA" && mkdir -p "$DATA/trash"
  printf 'x\r\n22.12.2026\r\n10:00:00\r\n5\r\nPrivat\r\nCALL0001.WAV\r\n0\r\n0\r\n' >"$DATA/CALL0001.IDX"
  printf 'RIFF recording' >"$DATA/CALL0001.WAV"
  small_web_config
  # Given to the programs once: each round's copy (cp -a) keeps the owner, so no request of a
  # round hands the directory over while the other one already works in it.
  give_to_programs "$DATA"
  TEMPLATE=$DATA
}

# race OTHER-QUERY: one round of a flip and the other action started together, in an order
# that alternates.
race() {
  DATA=$WORK/race
  rm -rf "$DATA" && cp -a "$TEMPLATE" "$DATA"
  sed -i "s#$TEMPLATE#$DATA#g" "$DATA/ansamatweb.cfg"
  if [ $((RANDOM % 2)) = 0 ]; then
    cgi ansamatweb change=0001 >/dev/null 2>&1 &
    cgi ansamatweb "$1" >/dev/null 2>&1 &
  else
    cgi ansamatweb "$1" >/dev/null 2>&1 &
    cgi ansamatweb change=0001 >/dev/null 2>&1 &
  fi
  wait
}

check_flip_races() {
  race_template
  local round back=0 both=0 flipped_first=0
  DETAIL=$WORK/attack_races.detail
  : >"$DETAIL"
  for ((round = 0; round < ROUNDS; round++)); do
    race deletecall=0001
    if ls "$DATA"/CALL0001.* >/dev/null 2>&1; then
      back=$((back + 1))
      echo "delete round $round: left $(cd "$DATA" && ls CALL0001.* | tr '\n' ' ')" >>"$DETAIL"
    fi
  done
  record attacks.flip_delete_race "rounds=$ROUNDS index_back=$back" "$back" "$DETAIL"
  : >"$DETAIL"
  for ((round = 0; round < ROUNDS; round++)); do
    race move_call=0001
    if ls "$DATA"/CALL0001.* >/dev/null 2>&1 || [ ! -e "$DATA/trash/CALL0001.WAV" ] ||
      [ ! -e "$DATA/trash/CALL0001.IDX" ]; then
      both=$((both + 1))
      echo "move round $round: data has $(cd "$DATA" && ls CALL0001.* 2>/dev/null | tr '\n' ' '), trash $(cd "$DATA/trash" && ls CALL0001.* 2>/dev/null | tr '\n' ' ')" >>"$DETAIL"
    fi
    # Line 7, the heard flag, is 0 in the template.
    grep -q '^1' <(sed -n 7p "$DATA/trash/CALL0001.IDX" 2>/dev/null) && flipped_first=$((flipped_first + 1))
  done
  record attacks.flip_move_race "rounds=$ROUNDS flipped_before_the_move=$flipped_first in_both_or_lost=$both" \
    "$both" "$DETAIL"
}

# --- a file system without hard links --------------------------------------------------------

check_no_hard_links() {
  attack_template
  local entry program query table old error tried=0 failed=0
  DETAIL=$WORK/attack_links_eperm.detail
  : >"$DETAIL"
  for entry in "amw_ports skipstatus=4930123456 ansamat.prt am-prt.old" \
    "amw_config isdn_controller=2 ansamat.cfg am-cfg.old"; do
    read -r program query table old <<<"$entry"
    for error in EPERM EOPNOTSUPP EMLINK; do  # EOPNOTSUPP is ENOTSUP on Linux
      tried=$((tried + 1))
      clone_data_dir "$TEMPLATE" nolinks
      cp "$DATA/$table" "$WORK/previous"
      cgi_command "$program" "$query"
      local last=$((${#CMD[@]} - 1))
      "${CMD[@]:0:last}" strace -qq -o /dev/null -e trace=link,linkat -e "inject=link,linkat:error=$error" \
        "${CMD[last]}" >"$WORK/out" 2>"$WORK/err"
      local why=""
      grep -q 'Warning' "$WORK/out" && why+="answered $(grep -o 'Warning[^<]*' "$WORK/out"); "
      [ -s "$WORK/err" ] && why+="errors: $(head -c 200 "$WORK/err"); "
      cmp -s "$DATA/$table" "$WORK/previous" && why+="$table unchanged; "
      cmp -s "$DATA/$old" "$WORK/previous" || why+="$old is not the previous $table; "
      if [ -n "$why" ]; then
        failed=$((failed + 1))
        echo "$program '$query', link failing with $error: $why" >>"$DETAIL"
      fi
    done
  done
  record attacks.no_hard_links "replacements=$tried failed=$failed" "$failed" "$DETAIL"
}

# --- non-regular files in place of the files read --------------------------------------------

# A file, and the requests that read it.
placements=(
  "ansamat.prt ansamatweb| amw_ports| amw_ports|skipstatus=4930123456"
  "ansamat.nam amw_caller| amw_caller|editcaller=0 amw_caller|skipstatus=0301234567"
  "ansamat.act amw_remote| amw_remote|skipstatus=%2A5"
  "ansamat.cfg amw_config|isdn_controller=2"
  "amw_limited.cfg ansamatweb| amw_status|status"
  "CALL0001.IDX ansamatweb| ansamatweb|askdelete=0001 ansamatweb|change=0001 ansamatweb|deletecall=0001 ansamatweb|playwave=0001"
)

check_non_regular_files() {
  attack_template
  local entry file requests request program query kind tried=0 stopped=0
  DETAIL=$WORK/attack_nonregular.detail
  : >"$DETAIL"
  for entry in "${placements[@]}"; do
    read -r file requests <<<"$entry"
    for kind in directory fifo; do
      for request in $requests; do
        program=${request%%|*} query=${request#*|}
        tried=$((tried + 1))
        clone_data_dir "$TEMPLATE" nonregular
        [ "$file" = amw_limited.cfg ] && printf 'limit_for_ip\r\n' >>"$DATA/ansamatweb.cfg"
        rm -f "$DATA/$file"
        if [ "$kind" = directory ]; then mkdir "$DATA/$file"; else mkfifo "$DATA/$file"; fi
        cgi_command "$program" "$query"
        timeout 10 "${CMD[@]}" >"$WORK/out" 2>"$WORK/err"
        local status=$? why=""
        [ "$status" -eq 124 ] && why+="hung; "
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && why+="exit $status: $(head -c 150 "$WORK/err"); "
        grep -q '<select' "$WORK/out" && ! grep -q '</select>' "$WORK/out" && why+="cut inside its <select>; "
        [ -s "$WORK/out" ] || why+="no answer; "
        if [ -n "$why" ]; then
          stopped=$((stopped + 1))
          echo "$kind in place of $file, $program '$query': $why" >>"$DETAIL"
        fi
      done
    done
  done
  record attacks.non_regular_files "files=${#placements[@]} requests=$tried stopped=$stopped" \
    "$stopped" "$DETAIL"
}

# --- long escaped values ---------------------------------------------------------------------

check_long_escaped_cells() {
  attack_template
  local tried=0 cut=0 ampersands="" stars="" encoded="" i
  DETAIL=$WORK/attack_long.detail
  : >"$DETAIL"
  for ((i = 0; i < 200; i++)); do ampersands+="&amp;"; done
  for ((i = 0; i < 90; i++)); do stars+="*" encoded+="%2A"; done
  clone_data_dir "$TEMPLATE" long
  awk -v name="$(printf '%*s' 200 '' | tr ' ' '&')" 'BEGIN {ORS = "\r\n"} {sub(/\r$/, "")} NR == 1 {$0 = name "\204"} {print}' \
    "$DATA/CALL0001.IDX" >"$DATA/idx.tmp" && mv "$DATA/idx.tmp" "$DATA/CALL0001.IDX"
  printf '%s|Long|*|0|*|*|1|*|*\r\n' "$stars" >>"$DATA/ansamat.prt"
  printf '%s|PlayNew| |0|0|1\r\n' "$stars" >>"$DATA/ansamat.act"
  # The page, and the line it must hold whole.
  local cases=(
    "ansamatweb||<td>${ampersands}&auml;</td>"
    "ansamatweb|askdelete=0001|<br> ${ampersands}&#228; <br> Privat"  # as a reference here
    "amw_ports||?skipstatus=${encoded}\"><img"
    "amw_remote||?skipstatus=${encoded}\"><img"
  )
  local entry program query expected
  for entry in "${cases[@]}"; do
    IFS='|' read -r program query expected <<<"$entry"
    tried=$((tried + 1))
    if ! cgi "$program" "$query" 2>/dev/null | grep -qF -- "$expected"; then
      cut=$((cut + 1))
      echo "$program '$query': no whole line with ${expected:0:40}..." >>"$DETAIL"
    fi
  done
  record attacks.long_escaped_cells "cells=$tried cut=$cut" "$cut" "$DETAIL"
}

# --- a full disk -----------------------------------------------------------------------------

# full_disk_step NAME ADDRESS QUERY|login: one request on the full disk; adds to STOPPED (with a
# line in DETAIL) when it gives no whole answer or not the one NAME expects.
full_disk_step() {
  local name=$1 address=$2 query=$3 why=""
  if [ "$query" = login ]; then
    ADDR=$address post ansamatweb "name=user&password=secret" >"$WORK/out" 2>"$WORK/err"
  else
    ADDR=$address cgi ansamatweb "$query" >"$WORK/out" 2>"$WORK/err"
  fi
  local status=$?
  [ "$status" -ne 0 ] && why+="exit $status: $(head -c 150 "$WORK/err"); "
  grep -qi '</html>\|Warning !!!' "$WORK/out" || why+="no whole page; "
  case $name in
    form) grep -q 'Authorization required' "$WORK/out" || why+="no login form; " ;;
    list) grep -q '=0001' "$WORK/out" || why+="no calls list; " ;;
    delete) [ -e "$DATA/CALL0001.WAV" ] && why+="the call was not deleted; " ;;
    login_again | login_after)
      grep -q '^Set-Cookie: amw_session=' "$WORK/out" || why+="not logged in; " ;;
  esac
  TRIED=$((TRIED + 1))
  [ -n "$why" ] && { STOPPED=$((STOPPED + 1)); echo "$name: $why" >>"$DETAIL"; }
  [ "$name" != login ] || grep -q '^Set-Cookie: amw_session=' "$WORK/out" || LOGIN_TOLD=1
}

check_full_disk() {
  local disk=$WORK/full owner=10.9.9.9
  mkdir -p "$disk"
  if ! mount -t tmpfs -o size=256k tmpfs "$disk" 2>/dev/null; then
    note attacks.full_disk "skipped: a small tmpfs cannot be mounted here (needs root)"
    return
  fi
  DATA=$disk/data
  mkdir -p "$DATA/trash"
  printf 'x\r\n22.12.2026\r\n10:00:00\r\n5\r\nPrivat\r\nCALL0001.WAV\r\n0\r\n0\r\n' >"$DATA/CALL0001.IDX"
  head -c 50000 /dev/zero >"$DATA/CALL0001.WAV"
  # The owner's address is admitted freely; the client's needs its login.
  small_web_config $'amw_user=user\r\namw_password=secret\r\nsession_timeout=900\r\n'
  set_web_option free_access_for_ip "$owner"
  # The client has logged in before the disk filled up: its token is there.
  ADDR=$ADDR post ansamatweb "name=user&password=secret" >/dev/null 2>&1
  head -c 1000000 /dev/zero >"$DATA/filler" 2>/dev/null
  DETAIL=$WORK/attack_full.detail
  : >"$DETAIL"
  TRIED=0 STOPPED=0 LOGIN_TOLD=0
  full_disk_step form "$ADDR" ""
  # A client with a token logs in again: its token is written over where it stands.
  full_disk_step login_again "$ADDR" login
  # A first token needs a block of its own: that login may be refused, but says so.
  full_disk_step login 10.8.8.8 login
  full_disk_step list "$owner" ""
  full_disk_step delete "$owner" deletecall=0001
  full_disk_step login_after "$ADDR" login
  umount "$disk"
  record attacks.full_disk "requests=$TRIED login_on_the_full_disk_told=$LOGIN_TOLD stopped=$STOPPED" \
    "$STOPPED" "$DETAIL"
}

# --- a read-only data directory --------------------------------------------------------------

check_read_only() {
  attack_template
  clone_data_dir "$TEMPLATE" writable
  local writable=$DATA ro=$WORK/readonly logs=$WORK/rolog secret
  mkdir -p "$ro" "$logs"
  # A session that the check of the last request would renew.
  secret=$(post ansamatweb "name=user&password=secret" 2>/dev/null |
    sed -n 's/^Set-Cookie: amw_session=\([^;]*\);.*/\1/p')
  sed -i "s#$writable/#$ro/#g" "$writable/ansamatweb.cfg"
  set_web_option amw_log_path "$logs/"
  if ! mount --bind "$writable" "$ro" 2>/dev/null || ! mount -o remount,bind,ro "$ro" 2>/dev/null; then
    umount "$ro" 2>/dev/null
    note attacks.read_only "skipped: no read-only bind mount here (needs root)"
    return
  fi
  DATA=$ro
  DETAIL=$WORK/attack_ro.detail
  : >"$DETAIL"
  local entry program query tried=0 shown_done=0 unlogged=0
  # Each changes files; none can. The last is admitted by the session token, which cannot be
  # renewed.
  for entry in "ansamatweb deletecall=0001" "ansamatweb move_call=0001" "ansamatweb trashcan" \
    "ansamatweb change=0001" "ansamatweb login" "amw_ports skipstatus=4930123456" \
    "amw_config isdn_controller=2" "ansamatweb renewal"; do
    read -r program query <<<"$entry"
    tried=$((tried + 1))
    : >"$logs/ansamatweb.log"
    give_to_programs "$logs"
    case $query in
      login) post "$program" "name=user&password=secret" >"$WORK/out" 2>"$WORK/err" ;;
      renewal) cgi "$program" "" "HTTP_COOKIE=amw_session=$secret" >"$WORK/out" 2>"$WORK/err" ;;
      *) cgi "$program" "$query" >"$WORK/out" 2>"$WORK/err" ;;
    esac
    if ! grep -q 'Warning !!!' "$WORK/out"; then
      shown_done=$((shown_done + 1))
      echo "$program '$query' on a read-only directory: $(head -c 200 "$WORK/err") $(grep -m1 -o '<title>.*</title>' "$WORK/out")" >>"$DETAIL"
    elif ! grep -q ' - Error - ' "$logs/ansamatweb.log"; then
      unlogged=$((unlogged + 1))
      echo "$program '$query': told on the page, but no log line" >>"$DETAIL"
    fi
    # The last request comes without free access, admitted by its token alone.
    [ "$query" = isdn_controller=2 ] && sed -i '/^free_access_for_ip=/d' "$writable/ansamatweb.cfg"
  done
  umount "$ro"
  record attacks.read_only "actions=$tried shown_as_done=$shown_done unlogged=$unlogged" \
    $((shown_done + unlogged)) "$DETAIL"
}

# --- modes of the files the programs make ----------------------------------------------------

check_file_modes() {
  attack_template
  clone_data_dir "$TEMPLATE" modes
  # The machine's own files: not world-readable, but for the two whose mode must be kept.
  chmod -R o-rwx "$DATA"
  chmod 0604 "$DATA/ansamat.prt" "$DATA/ansamat.cfg"
  DETAIL=$WORK/attack_modes.detail
  : >"$DETAIL"
  local query
  (
    umask 0002
    post ansamatweb "name=user&password=secret"
    for query in "" "sorting=&display=voice&target=Privat" change=0001 play_mp3=0001 trashcan; do
      cgi ansamatweb "$query"
    done
    cgi amw_ports skipstatus=4930123456
    cgi amw_config isdn_controller=2
  ) >/dev/null 2>&1
  local open=0 kept=0 made
  made=$(find "$DATA" -type f -perm /o=rw ! -name ansamat.prt ! -name ansamat.cfg ! -name am-prt.old ! -name am-cfg.old -printf '%P %m\n')
  [ -n "$made" ] && { open=$(grep -c . <<<"$made"); echo "world-readable or -writable: $(tr '\n' ' ' <<<"$made")" >>"$DETAIL"; }
  local file
  for file in ansamat.prt ansamat.cfg; do
    [ "$(stat -c %a "$DATA/$file")" = 604 ] || { kept=$((kept + 1)); echo "$file is now $(stat -c %a "$DATA/$file"), not 604" >>"$DETAIL"; }
  done
  if [ ! -e "$DATA/am-prt.old" ] || [ ! -e "$DATA/CALL0001.mp3" ] || [ ! -e "$DATA/trashcan.sem" ]; then
    kept=$((kept + 1))
    echo "the requests did not make their files" >>"$DETAIL"
  fi
  record attacks.file_modes "files=$(find "$DATA" -type f | grep -c .) open_to_others=$open modes_not_kept=$kept" \
    $((open + kept)) "$DETAIL"
}

need attacks.planted_links ansamatweb amw_caller amw_ports amw_remote amw_config && check_planted_links
need attacks.forged_log ansamatweb amw_config amw_ports && check_forged_log
need attacks.flip_races ansamatweb && check_flip_races
need attacks.no_hard_links amw_ports amw_config && check_no_hard_links
need attacks.non_regular_files ansamatweb amw_caller amw_ports amw_remote amw_config amw_status &&
  check_non_regular_files
need attacks.long_escaped_cells ansamatweb amw_ports amw_remote && check_long_escaped_cells
need attacks.full_disk ansamatweb && check_full_disk
need attacks.read_only ansamatweb amw_ports amw_config && check_read_only
need attacks.file_modes ansamatweb amw_ports amw_config && check_file_modes
