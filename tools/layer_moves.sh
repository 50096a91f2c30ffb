#!/bin/sh
# layer_moves.sh: moves the files of the old shared folder src/common/ (and the answering
# machine's own files from src/calllist/) into the layer folders, and rewrites every include
# line that names them. Safe to run again: a file already moved is skipped, and the include
# lines are rewritten wherever they still name an old path.
#
#   tools/layer_moves.sh          run from the top of the tree
#
# A file in src/common/ that this table does not name is listed at the end: choose its layer
# (see README.md, "Layout"), add a line here and run the script again.
set -eu
cd "$(git rev-parse --show-toplevel)"

# old path (under src/)      new path (under src/)
moves='
common/text.h                text/text.h
common/text.cpp              text/text.cpp
common/html.h                text/html.h
common/html.cpp              text/html.cpp
common/code_page.h           text/code_page.h
common/code_page.cpp         text/code_page.cpp
common/utf8.h                text/utf8.h
common/utf8.cpp              text/utf8.cpp
common/file_replacement.h    store/file_replacement.h
common/file_replacement.cpp  store/file_replacement.cpp
common/file_update.h         store/file_update.h
common/file_update.cpp       store/file_update.cpp
common/file_helpers.h        store/file_helpers.h
common/file_helpers.cpp      store/file_helpers.cpp
common/activity_log.h        store/activity_log.h
common/activity_log.cpp      store/activity_log.cpp
common/session_cookie.h      auth/session_cookie.h
common/session_cookie.cpp    auth/session_cookie.cpp
common/session_token.h       auth/session_token.h
common/session_token.cpp     auth/session_token.cpp
common/login_throttle.h      auth/login_throttle.h
common/login_throttle.cpp    auth/login_throttle.cpp
common/digest.h              auth/digest.h
common/digest.cpp            auth/digest.cpp
common/hmac.h                auth/hmac.h
common/hmac.cpp              auth/hmac.cpp
common/device_cookie.h       auth/device_cookie.h
common/device_cookie.cpp     auth/device_cookie.cpp
common/device_key.h          auth/device_key.h
common/device_key.cpp        auth/device_key.cpp
common/session_tokens.h      auth/session_tokens.h
common/session_tokens.cpp    auth/session_tokens.cpp
common/client_address.h      web/client_address.h
common/client_address.cpp    web/client_address.cpp
common/request.h             web/request.h
common/request.cpp           web/request.cpp
common/request_context.h     web/request_context.h
common/form_fields.h         web/form_fields.h
common/form_fields.cpp       web/form_fields.cpp
common/form_value.h          web/form_value.h
common/form_value.cpp        web/form_value.cpp
common/config.h              web/config.h
common/config.cpp            web/config.cpp
common/redirect.h            web/redirect.h
common/redirect.cpp          web/redirect.cpp
common/cross_site.h          web/cross_site.h
common/cross_site.cpp        web/cross_site.cpp
common/page_frame.h          web/page_frame.h
common/page_frame.cpp        web/page_frame.cpp
common/failure_page.h        web/failure_page.h
common/failure_page.cpp      web/failure_page.cpp
common/outcome.h             web/outcome.h
common/response_head.h       web/response_head.h
common/response_head.cpp     web/response_head.cpp
common/dispatch.h            web/dispatch.h
common/dispatch.cpp          web/dispatch.cpp
common/startup.h             web/startup.h
common/startup.cpp           web/startup.cpp
common/session.h             web/session.h
common/session.cpp           web/session.cpp
common/session_rows.h        web/session_rows.h
calllist/call_index.h        machine/call_index.h
calllist/call_index.cpp      machine/call_index.cpp
calllist/call_files.h        machine/call_files.h
calllist/call_files.cpp      machine/call_files.cpp
'

# The files: moved with git mv, so that a merge follows them by rename.
echo "$moves" | while read -r old new; do
  [ -n "$old" ] || continue
  if [ -e "src/$old" ]; then
    mkdir -p "$(dirname "src/$new")"
    git mv "src/$old" "src/$new"
  fi
done

# The include lines: one sed expression per moved header, over every source of the tree.
script=$(echo "$moves" | while read -r old new; do
  case "$old" in *.h) echo "s|#include \"$old\"|#include \"$new\"|" ;; esac
done)
changed=$(git grep -l -E '#include "(common|calllist)/' -- src tests tools bench || true)
for file in $changed; do
  before=$(cat "$file")
  sed -i -e "$script" "$file"
  # The include lines sorted again, and nothing else of the file touched.
  if [ "$before" != "$(cat "$file")" ]; then
    first=$(grep -n '^#include' "$file" | head -1 | cut -d: -f1)
    last=$(grep -n '^#include' "$file" | tail -1 | cut -d: -f1)
    clang-format -i --lines="$first:$last" "$file"
  fi
done

left=$(ls src/common 2>/dev/null | grep -v '^CMakeLists.txt$' || true)
if [ -n "$left" ]; then
  echo "not in the table, still in src/common/:" >&2
  echo "$left" >&2
  exit 1
fi
