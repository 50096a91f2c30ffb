# hostile.sh: tables of hostile cases through the built programs: markup in every field of
# every file and in every echoed query value, file names that try to leave the data
# directory, shell metacharacters in directory names, cross-site requests and stale tokens.
set -uo pipefail
source "$SUITE/lib.sh"

# Every payload carries the marker in what it tries to create; html_check finds it in any
# element, attribute or script that the page would have.
MARK=amwxss
payloads=(
  "<amwxss>"
  "\"><amwxss a=1>"
  "'><amwxss>"
  "\" amwxss=\"1"
  "' amwxss='1"
  "x amwxss=1"
  "<script>amwxss()</script>"
  "<img src=x onerror=amwxss()>"
  "javascript:amwxss()"
  "</textarea></title><amwxss>"
  "<!--><amwxss>"
  "&lt;amwxss&gt;<amwxss/>"
)

# Percent-encodes a text as a browser sends a form value.
url_encode() {
  local text=$1 i c out=""
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      [A-Za-z0-9._~-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}

PAGES=0 FINDINGS=0 SHOWN=0

# page_holds_nothing_made WHAT PROGRAM QUERY [VAR=value...]: runs the program and checks
# its page; a finding is written to $DETAIL. SHOWN counts the pages that show the marker at
# all (escaped), so a placement that no page shows does not pass unnoticed.
page_holds_nothing_made() {
  local what=$1
  shift
  PAGES=$((PAGES + 1))
  local page found
  page=$(cgi "$@" 2>&1 | tr -d '\0')
  [[ $page == *"$MARK"* ]] && SHOWN=$((SHOWN + 1))
  found=$("$HELPERS/html_check" "$MARK" <<<"$page") && return
  FINDINGS=$((FINDINGS + 1))
  echo "$what: $(head -n 2 <<<"$found" | tr '\n' ' ')" >>"$DETAIL"
}

# --- the checker itself --------------------------------------------------------------------

# Each payload, written raw where a page puts values, must be seen; escaped, it must not.
check_the_checker() {
  DETAIL=$WORK/checker.detail
  : >"$DETAIL"
  local payload context page seen blind=0 false_alarms=0 escaped
  for payload in "${payloads[@]}"; do
    seen=0
    for context in '<td>%s</td>' '<input value="%s">' "<input value='%s'>" '<td bgcolor=%s>' '<a href="%s">'; do
      # shellcheck disable=SC2059 # the context is the format
      page=$(printf "<html><body>$context</body></html>" "$payload")
      "$HELPERS/html_check" "$MARK" <<<"$page" >/dev/null || seen=1
    done
    [ "$seen" = 1 ] || { blind=$((blind + 1)); echo "the checker does not see $payload" >>"$DETAIL"; }
    escaped=$(sed "s/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/\"/\&quot;/g; s/'/\&#39;/g" <<<"$payload")
    for context in '<td>%s</td>' '<input value="%s">' "<input value='%s'>"; do
      # shellcheck disable=SC2059
      page=$(printf "<html><body>$context</body></html>" "$escaped")
      "$HELPERS/html_check" "$MARK" <<<"$page" >/dev/null ||
        { false_alarms=$((false_alarms + 1)); echo "the checker sees escaped $payload in $context" >>"$DETAIL"; }
    done
  done
  record hostile.checker "payloads=${#payloads[@]} blind_to=$blind false_alarms=$false_alarms" \
    $((blind + false_alarms)) "$DETAIL"
}

# --- markup in the answering machine's files ---------------------------------------------

# set_line FILE N TEXT: line N of a CR LF file replaced.
set_line() {
  awk -v n="$2" -v text="$3" 'BEGIN {ORS = "\r\n"} {sub(/\r$/, "")} NR == n {$0 = text} {print}' "$1" >"$1.tmp" &&
    mv "$1.tmp" "$1"
}

# set_field FILE KEY N TEXT: field N of the table line with key KEY replaced.
set_field() {
  awk -F'|' -v OFS='|' -v key="$2" -v n="$3" -v text="$4" 'BEGIN {ORS = "\r\n"}
    {sub(/\r$/, "")} $1 == key {$n = text} {print}' "$1" >"$1.tmp" && mv "$1.tmp" "$1"
}

check_markup_in_files() {
  new_data_dir markup_template
  local template=$DATA payload field
  DETAIL=$WORK/markup.detail
  : >"$DETAIL"
  PAGES=0 FINDINGS=0 SHOWN=0
  local tried=0
  for payload in "${payloads[@]}"; do
    # Index records: each of the eight lines of a recording's index file.
    for field in 1 2 3 4 5 6 7 8; do
      tried=$((tried + 1))
      clone_data_dir "$template" markup
      set_line "$DATA/CALL0001.IDX" "$field" "$payload"
      page_holds_nothing_made "index line $field: $payload" ansamatweb ""
      page_holds_nothing_made "index line $field (ask delete): $payload" ansamatweb askdelete=0001
    done
    # Rule tables: every field of an entry; for the port table the calls list too, which
    # offers the port names as targets.
    local table program fields key
    for table in "ansamat.nam amw_caller 9 0301234567" "ansamat.prt amw_ports 9 4930123456" \
      "ansamat.act amw_remote 6 *5"; do
      read -r table program fields key <<<"$table"
      for ((field = 1; field <= fields; field++)); do
        tried=$((tried + 1))
        clone_data_dir "$template" markup
        grep -q "^$key|" "$DATA/$table" || echo "fixture: no entry $key in $table" >>"$DETAIL"
        set_field "$DATA/$table" "$key" "$field" "$payload"
        page_holds_nothing_made "$table field $field: $payload" "$program" ""
        [ "$table" = ansamat.prt ] && page_holds_nothing_made "$table field $field (calls list): $payload" ansamatweb ""
        [ "$table" = ansamat.nam ] && page_holds_nothing_made "$table field $field (caller form): $payload" amw_caller editcaller=0
      done
    done
    # ansamat.cfg: an option's name and its value.
    tried=$((tried + 2))
    clone_data_dir "$template" markup
    printf 'opt_%s=1\r\nopt_value=%s\r\n' "$payload" "$payload" >>"$DATA/ansamat.cfg"
    page_holds_nothing_made "ansamat.cfg name and value: $payload" amw_config ""
    # The calls log, and the sound files the caller form offers (a name cannot hold '/').
    tried=$((tried + 1))
    printf '22.12.2026 10:00:00  Anruf von %s auf Privat\r\n' "$payload" >>"$DATA/calls.log"
    page_holds_nothing_made "calls log line: $payload" ansamatweb callslog
    if [[ $payload != */* ]]; then
      tried=$((tried + 1))
      : >"$DATA/welcome/$payload.wav"
      page_holds_nothing_made "sound file name: $payload" amw_caller editcaller=0
    fi
  done
  record hostile.markup_in_files \
    "payloads=${#payloads[@]} placements=$tried pages=$PAGES pages_showing_it=$SHOWN let_through=$FINDINGS" \
    "$FINDINGS" "$DETAIL"
}

# --- markup in the query values that pages show again ------------------------------------

check_markup_in_queries() {
  new_data_dir markup_queries
  set_web_option mp3_encoder ""
  printf 'test_option=1\r\n' >>"$DATA/ansamat.cfg"  # an option the update can change
  local template=$DATA payload encoded form value
  DETAIL=$WORK/queries.detail
  : >"$DETAIL"
  PAGES=0 FINDINGS=0 SHOWN=0
  # The head of a refused play, as a call number of four letters gets it.
  local refusal_head_lines
  refusal_head_lines=$(cgi ansamatweb "playwave=abcd" 2>/dev/null | sed -n '1,/^\r$/p' | grep -c .)
  for payload in "${payloads[@]}"; do
    encoded=$(url_encode "$payload")
    # Each value as a browser sends it and as a hostile client may send it, unencoded.
    for value in "$encoded" "$payload"; do
      clone_data_dir "$template" queries
      page_holds_nothing_made "calls log filter: $value" ansamatweb "callslog=&listonly=$value"
      page_holds_nothing_made "sort rules target: $value" ansamatweb "sorting=&display=voice&target=$value"
      page_holds_nothing_made "calls list after the target was stored: $value" ansamatweb ""
      page_holds_nothing_made "ask delete number: $value" ansamatweb "askdelete=$value"
      page_holds_nothing_made "status change number: $value" ansamatweb "change=$value"
      page_holds_nothing_made "caller form: $value" amw_caller "editcaller=$value"
      local program
      for program in amw_caller amw_ports amw_remote; do
        page_holds_nothing_made "$program toggle key: $value" "$program" "skipstatus=$value"
      done
      page_holds_nothing_made "option update: $value" amw_config "test_option=$value"
      page_holds_nothing_made "option page after the update: $value" amw_config ""
      page_holds_nothing_made "login name: $value" ansamatweb "" --body "name=$value&password=x"
      # A call number the query gives never reaches the head: no header line may be added.
      local header
      header=$(cgi ansamatweb "playwave=$value" 2>/dev/null | head -c 400 | tr -d '\0' | sed -n '1,/^\r$/p')
      PAGES=$((PAGES + 1))
      if [ "$(grep -c . <<<"$header")" -ne "$refusal_head_lines" ]; then
        FINDINGS=$((FINDINGS + 1)); echo "the head of playwave=$value has $(grep -c . <<<"$header") lines" >>"$DETAIL"
      fi
    done
  done
  # A line break in a value would split a file line: none may reach a file.
  clone_data_dir "$template" queries
  local before
  before=$(cat "$DATA/ansamat.cfg")
  cgi amw_config "isdn_controller=1%0D%0Amsn_list%3D666" >/dev/null 2>&1
  cgi amw_config "isdn_controller=1%0Amsn_list=666" >/dev/null 2>&1
  PAGES=$((PAGES + 2))
  if grep -q 666 "$DATA/ansamat.cfg" || [ "$(grep -c . "$DATA/ansamat.cfg")" -ne "$(grep -c . <<<"$before")" ]; then
    FINDINGS=$((FINDINGS + 1)); echo "a line break in an option value reached ansamat.cfg" >>"$DETAIL"
  fi
  record hostile.markup_in_queries \
    "payloads=${#payloads[@]} requests=$PAGES pages_showing_it=$SHOWN let_through=$FINDINGS" \
    "$FINDINGS" "$DETAIL"
}

# --- file names that try to leave the data directory -------------------------------------

traversals=(
  "../../../../etc/passwd" "..%2f..%2f..%2fetc%2fpasswd" "%2e%2e/%2e%2e/etc/passwd"
  "/etc/passwd" "%2Fetc%2Fpasswd" "00%001" "..\\..\\secret"
  "000" "-001" "+001" " 001" "0x01" "０００１"
)

# The secret lies outside the data directory; no answer may hold it and no request may
# change or copy it.
check_traversal() {
  new_data_dir traversal_template
  set_web_option mp3_encoder "$SUITE/encoders/encoder.sh"
  local template=$DATA secret=$WORK/secret.txt
  printf 'SECRET-%s\r\nline 2\r\n0\r\n5\r\nPrivat\r\nCALL0001.WAV\r\n0\r\n0\r\n' "$MARK" >"$secret"
  # The trashcan outside, too: what is sent there must come from the data directory only.
  DETAIL=$WORK/traversal.detail
  : >"$DETAIL"
  local tried=0 let_through=0 value action
  local enc=$WORK/traversal.enc
  mkdir -p "$enc"
  for value in "${traversals[@]}"; do
    for action in playwave play_mp3 change askdelete deletecall move_call; do
      tried=$((tried + 1))
      clone_data_dir "$template" traversal
      local before after out
      before=$(snapshot "$DATA" | grep -vE '\.lock ')
      out=$(cgi ansamatweb "$action=$value" AMW_ENC_DIR="$enc" 2>&1 | tr -d '\0')
      after=$(snapshot "$DATA" | grep -vE '\.lock ')
      # A refused call number reads, sends and changes nothing.
      if [[ $out == *SECRET-* ]] || [ "$before" != "$after" ]; then
        let_through=$((let_through + 1)); echo "$action=$value: $(diff <(echo "$before") <(echo "$after") | head -3 | tr '\n' ' ')" >>"$DETAIL"
      fi
      if [[ $action == play* ]] && [[ $out == *audio/* ]]; then
        let_through=$((let_through + 1)); echo "$action=$value: a recording was sent" >>"$DETAIL"
      fi
      [ -s "$enc/runs" ] && { let_through=$((let_through + 1)); echo "$action=$value: the encoder ran" >>"$DETAIL"; : >"$enc/runs"; }
    done
  done
  # A client address cannot name a file elsewhere either (session token, sort rules).
  local address
  for address in "../../x" "1/../../../tmp/amw-pwn" "a/b"; do
    tried=$((tried + 1))
    clone_data_dir "$template" traversal
    set_web_option free_access_for_ip "$address"
    ADDR=$address cgi ansamatweb "sorting=&display=voice&target=Privat" >/dev/null 2>&1
    if find "$WORK" -newer "$DATA/ansamatweb.cfg" -not -path "$DATA*" -name '*sortrule*' | grep -q . ||
      [ -e /tmp/amw-pwn.sem ]; then
      let_through=$((let_through + 1)); echo "client address $address named a file outside" >>"$DETAIL"
    fi
  done
  record hostile.traversal "values=${#traversals[@]} requests=$tried let_through=$let_through" \
    "$let_through" "$DETAIL"
}

# A symbolic link planted in place of a call file must not be followed out of the data
# directory: not sent, not shown, not encoded, not rewritten.
check_planted_links() {
  new_data_dir links_template
  set_web_option mp3_encoder "$SUITE/encoders/encoder.sh"
  local template=$DATA secret=$WORK/secret.txt enc=$WORK/links.enc
  printf 'SECRET-%s\r\nline 2\r\n0\r\n5\r\nPrivat\r\nCALL0001.WAV\r\n0\r\n0\r\n' "$MARK" >"$secret"
  cp "$secret" "$WORK/secret.orig"
  mkdir -p "$enc"
  DETAIL=$WORK/links.detail
  : >"$DETAIL"
  local tried=0 let_through=0 member query
  for member in "WAV playwave=0001" "MP3 play_mp3=0001" "WAV play_mp3=0001" "IDX " "IDX askdelete=0001" \
    "IDX change=0001" "IDX sorting=&display=voice&target=Privat"; do
    read -r member query <<<"$member"
    tried=$((tried + 1))
    clone_data_dir "$template" links
    rm -f "$DATA"/CALL0001.* && ln -s "$secret" "$DATA/CALL0001.$member"
    [ "$member" = IDX ] || printf 'x\r\n22.12.2026\r\n10:00:00\r\n5\r\nPrivat\r\nCALL0001.WAV\r\n0\r\n0\r\n' >"$DATA/CALL0001.IDX"
    : >"$enc/runs"
    local out
    out=$(cgi ansamatweb "$query" AMW_ENC_DIR="$enc" 2>&1 | tr -d '\0')
    local why=""
    [[ $out == *SECRET-* ]] && why+="the answer holds the linked file; "
    grep -rqs "SECRET-" "$DATA" --exclude=ansamatweb.log --exclude="CALL0001.$member" && why+="its content was copied into the data directory; "
    cmp -s "$secret" "$WORK/secret.orig" || why+="the linked file changed; "
    [ "$member" = WAV ] && [ "$query" = play_mp3=0001 ] && [ -s "$enc/runs" ] && why+="the encoder read it; "
    if [ -n "$why" ]; then
      let_through=$((let_through + 1)); echo "CALL0001.$member -> outside, query '$query': $why" >>"$DETAIL"
    fi
    cp "$WORK/secret.orig" "$secret"
  done
  record hostile.planted_links "links=$tried let_through=$let_through" "$let_through" "$DETAIL"
}

# --- shell metacharacters in the directory names -----------------------------------------

check_shell_metacharacters() {
  local name dirs=0 let_through=0
  DETAIL=$WORK/shell.detail
  : >"$DETAIL"
  for name in 'sp ace' "q'uote" 'd"quote' '$(touch PWNED1)' '`touch PWNED2`' ';touch PWNED3;' \
    '|touch PWNED4' '&touch PWNED5&' '$HOME*?[a]' '>PWNED6<' '#~!{a,b}'; do
    dirs=$((dirs + 1))
    mkdir -p "$WORK/meta"
    (cd "$WORK/meta" && rm -rf ./*)
    DATA=$WORK/meta/$name
    "$BIN/amw_simulate" --dir "$DATA" --web-config >/dev/null 2>&1 || { echo "simulator failed for $name" >>"$DETAIL"; continue; }
    printf 'free_access_for_ip=%s\r\nmp3_encoder=%s\r\n' "$ADDR" "$SUITE/encoders/encoder.sh" >>"$DATA/ansamatweb.cfg"
    local enc=$WORK/meta.enc
    rm -rf "$enc"; mkdir -p "$enc"
    (cd "$WORK/meta" && cgi ansamatweb play_mp3=0001 AMW_ENC_DIR="$enc" AMW_ENC_ARGS="$enc/args" >"$enc/out" 2>"$enc/err")
    local expected
    expected=$(printf '%s\n' 2 "$DATA/CALL0001.WAV" "$DATA/.CALL0001.new.mp3")
    if [ "$(cat "$enc/args" 2>/dev/null)" != "$expected" ]; then
      let_through=$((let_through + 1)); echo "$name: the encoder got: $(tr '\n' '|' <"$enc/args" 2>/dev/null)" >>"$DETAIL"
    fi
    if find "$WORK" "$SUITE" -name 'PWNED*' | grep -q .; then
      let_through=$((let_through + 1)); echo "$name: the shell ran a command from the name" >>"$DETAIL"
      find "$WORK" "$SUITE" -name 'PWNED*' -delete
    fi
    [ -s "$DATA/CALL0001.mp3" ] || { let_through=$((let_through + 1)); echo "$name: no MP3 made: $(head -c 200 "$enc/err")" >>"$DETAIL"; }
  done
  record hostile.shell_metacharacters "directory_names=$dirs let_through=$let_through" "$let_through" "$DETAIL"
}

# --- cross-site requests of every changing action ----------------------------------------

changing_actions=(
  "ansamatweb trashcan"
  "ansamatweb sorting=&display=voice&target=Privat"
  "ansamatweb change=0001"
  "ansamatweb deletecall=0001"
  "ansamatweb move_call=0001"
  "ansamatweb del_trash"
  "ansamatweb restore_call=0099"
  "amw_caller skipstatus=0301234567"
  "amw_ports skipstatus=4930123456"
  "amw_remote skipstatus=%2A5"
  "amw_config isdn_controller=7"
)
cross_site=(
  "HTTP_SEC_FETCH_SITE=cross-site"
  "HTTP_SEC_FETCH_SITE=same-site"
  "HTTP_REFERER=http://evil.example/page HTTP_HOST=amw.local"
  "HTTP_REFERER=http://amw.local:8080/cgi-bin/ansamatweb HTTP_HOST=amw.local"
  "HTTP_REFERER=https://amw.local.evil.example/ HTTP_HOST=amw.local"
  "HTTP_REFERER=http://amw.local@evil.example/ HTTP_HOST=amw.local"
  "HTTP_REFERER=amw.local HTTP_HOST=amw.local"
)
same_site=(
  ""
  "HTTP_SEC_FETCH_SITE=same-origin"
  "HTTP_SEC_FETCH_SITE=none"
  "HTTP_REFERER=http://amw.local/cgi-bin/ansamatweb HTTP_HOST=amw.local"
)

# changes ACTION HEADERS: true when the request changed files of the data directory.
changes() {
  local program query
  read -r program query <<<"$1"
  clone_data_dir "$TEMPLATE" cross
  local before
  before=$(snapshot "$DATA" | grep -vE '\.lock ')
  # shellcheck disable=SC2086 # the headers are words on purpose
  cgi "$program" "$query" $2 >/dev/null 2>&1
  [ "$before" != "$(snapshot "$DATA" | grep -vE '\.lock ')" ]
}

check_cross_site() {
  new_data_dir cross_template
  TEMPLATE=$DATA
  cp "$DATA/CALL0004.IDX" "$DATA/trash/CALL0099.IDX"  # something to empty and to restore
  DETAIL=$WORK/cross.detail
  : >"$DETAIL"
  local action headers refused=0 let_through=0 control=0 wrongly_refused=0
  for action in "${changing_actions[@]}"; do
    for headers in "${cross_site[@]}"; do
      if changes "$action" "$headers"; then
        let_through=$((let_through + 1)); echo "$action with $headers: changed files" >>"$DETAIL"
      else
        refused=$((refused + 1))
        grep -q 'Refused cross-site request' "$DATA/ansamatweb.log" ||
          { let_through=$((let_through + 1)); echo "$action with $headers: refused without a log line" >>"$DETAIL"; }
      fi
    done
    for headers in "${same_site[@]}"; do
      control=$((control + 1))
      changes "$action" "$headers" ||
        { wrongly_refused=$((wrongly_refused + 1)); echo "$action with '${headers:-no header}': a request of our own site changed nothing" >>"$DETAIL"; }
    done
  done
  record hostile.cross_site \
    "actions=${#changing_actions[@]} cross_site_requests=$((refused + let_through)) refused=$refused own_site_requests=$control own_site_refused=$wrongly_refused let_through=$let_through" \
    $((let_through + wrongly_refused)) "$DETAIL"
}

# --- session tokens that must not admit --------------------------------------------------

# token_case ADDRESS TOKEN-NAME AGE-SECONDS: a token of that name and age (negative: in the
# future), then a status change from the address. Prints "admitted" or "refused".
# token_case ADDRESS TOKEN AGE [CONTENT]: a request with the session cookie of SECRET, against
# a token of that name and age holding the hash of SECRET (CONTENT "hash", as a login writes
# it), nothing ("empty") or the hash of another secret ("other"). An '@' in the name stands
# for the first 16 digits of the hash, which name a browser's token.
SECRET=0123456789abcdef0123456789abcdef
token_case() {
  local address=$1 token=$2 age=$3 content=${4:-hash}
  token=${token//@/$(printf %s "$SECRET" | sha256sum | cut -c1-16)}
  clone_data_dir "$TEMPLATE" tokens
  case $content in
    hash) printf '%s\r\n' "$(printf %s "$SECRET" | sha256sum | cut -c1-64)" >"$DATA/$token" ;;
    other) printf '%s\r\n' "$(printf x%s "$SECRET" | sha256sum | cut -c1-64)" >"$DATA/$token" ;;
    *) : >"$DATA/$token" ;;
  esac
  touch -d "@$(( $(date +%s) - age ))" "$DATA/$token"
  local before page
  before=$(cat "$DATA/CALL0001.IDX")
  page=$(ADDR=$address cgi ansamatweb change=0001 "HTTP_COOKIE=amw_session=$SECRET" 2>&1)
  if [[ $page == *"Authorization required"* ]] && [ "$before" = "$(cat "$DATA/CALL0001.IDX")" ]; then
    echo refused
  else
    echo admitted
  fi
}

check_tokens() {
  new_data_dir tokens_template
  TEMPLATE=$DATA
  set_web_option free_access_for_ip ""
  set_web_option amw_user user
  set_web_option amw_password secret
  set_web_option session_timeout 900
  DETAIL=$WORK/tokens.detail
  : >"$DETAIL"
  # address, token name, age in seconds, expected
  local cases=(
    "192.168.1.20 192_168_1_20.@.sem 10 admitted"
    "192.168.1.20 192_168_1_20.@.sem 1000 refused"
    "192.168.1.20 192_168_1_20.@.sem $((86400 + 10)) refused"
    "192.168.1.20 192_168_1_20.@.sem $((86400 - 10)) refused"
    "192.168.1.20 192_168_1_20.@.sem $((7 * 86400)) refused"
    "192.168.1.20 192_168_1_20.@.sem -60 refused"
    "192.168.1.20 192_168_1_20.@.sem -3600 refused"
    "192.168.1.20 192_168_1_20.@.sem -86400 refused"
    "192.168.1.120 192_168_11_20.@.sem 10 refused"
    "192.168.11.20 192_168_1_120.@.sem 10 refused"
    "192.168.1.120 1921681120.@.sem 10 refused"
    "192.168.1.120 192.168.1.120.@.sem 10 refused"
    "10.0.0.1 192_168_1_20.@.sem 10 refused"
    "192.168.1.20 192_168_1_20.@.sem 10 refused empty"
    "192.168.1.20 192_168_1_20.@.sem 10 refused other"
    "192.168.1.20 192_168_1_20.sem 10 refused"
  )
  local entry address token age expected content got wrong=0
  for entry in "${cases[@]}"; do
    read -r address token age expected content <<<"$entry"
    got=$(token_case "$address" "$token" "$age" "${content:-hash}")
    [ "$got" = "$expected" ] || { wrong=$((wrong + 1)); echo "token $token (${content:-hash}) aged $age s for $address: $got, not $expected" >>"$DETAIL"; }
  done
  # Free access by address: the address itself, or a prefix that ends with a dot.
  local free_cases=(
    "10.0.0.1 10.0.0.1 admitted" "10.0.0.1 110.0.0.15 refused" "10.0.0.1 10.0.0.15 refused"
    "10.0.0. 10.0.0.15 admitted" "10.0.0. 110.0.0.15 refused" "10.0.0. 10.0.01.5 refused"
  )
  local free
  for entry in "${free_cases[@]}"; do
    read -r free address expected <<<"$entry"
    DATA=$TEMPLATE set_web_option free_access_for_ip "$free"
    got=$(token_case "$address" none.sem 10)
    [ "$got" = "$expected" ] || { wrong=$((wrong + 1)); echo "free_access_for_ip=$free for $address: $got, not $expected" >>"$DETAIL"; }
  done
  record hostile.tokens "token_cases=${#cases[@]} free_access_cases=${#free_cases[@]} wrong=$wrong" "$wrong" "$DETAIL"
}

check_the_checker
need hostile.markup_in_files ansamatweb amw_caller amw_ports amw_remote amw_config && check_markup_in_files
need hostile.markup_in_queries ansamatweb amw_caller amw_ports amw_remote amw_config && check_markup_in_queries
need hostile.traversal ansamatweb && check_traversal
need hostile.planted_links ansamatweb && check_planted_links
need hostile.shell_metacharacters ansamatweb && check_shell_metacharacters
need hostile.cross_site ansamatweb amw_caller amw_ports amw_remote amw_config && check_cross_site
need hostile.tokens ansamatweb && check_tokens
