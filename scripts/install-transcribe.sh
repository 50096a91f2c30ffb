#!/usr/bin/env bash
# install-transcribe.sh: installs amw_transcribe and its engine into a virtual environment.
#
# Usage: install-transcribe.sh [--venv DIR] [--model NAME]
#
# Makes DIR (default /var/lib/ansamatweb/transcribe) a Python virtual environment, installs
# the engine there from PyPI at the versions of requirements.txt, and the command as
# DIR/bin/amw_transcribe, the program to name in transcribe_command=. With --model it also
# fetches that model from the model hub once, into DIR/models/, and prints its folder.
# Run again, it installs only what changed. It needs python3 with its venv module (Debian:
# python3-venv) and the package index; amw_transcribe itself runs offline.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
venv=/var/lib/ansamatweb/transcribe
model=""
while [ $# -gt 0 ]; do
  case $1 in
    --venv) venv=${2:?--venv needs a folder}; shift 2 ;;
    --model) model=${2:?--model needs a name}; shift 2 ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-transcribe: unknown argument $1 (see --help)" >&2; exit 64 ;;
  esac
done

# The command's files: beside this script in the checkout's transcribe/, or installed by the
# package in transcribe/ next to it.
source_dir=""
for candidate in "$here/transcribe" "$here/../transcribe"; do
  if [ -f "$candidate/amw_transcribe" ] && [ -f "$candidate/requirements.txt" ]; then
    source_dir=$(cd "$candidate" && pwd)
    break
  fi
done
[ -n "$source_dir" ] || { echo "install-transcribe: amw_transcribe's files are not beside $0" >&2; exit 66; }

# The system's interpreter by default: the service runs the command as the web server's user,
# who may not reach an interpreter in another user's home (pyenv, a virtualenv of root's).
python=${PYTHON:-}
[ -n "$python" ] || { [ -x /usr/bin/python3 ] && python=/usr/bin/python3 || python=python3; }
if ! "$python" -c 'import ensurepip, venv' 2>/dev/null; then
  echo "install-transcribe: $python has no venv module; on Debian: apt-get install python3-venv" >&2
  exit 69
fi

mkdir -p "$venv"
venv=$(cd "$venv" && pwd)
[ -x "$venv/bin/python" ] || "$python" -m venv "$venv"

# The requirements installed are remembered, so that a second run asks the index nothing.
stamp="$venv/.requirements-installed"
if ! cmp -s "$source_dir/requirements.txt" "$stamp"; then
  "$venv/bin/python" -m pip install --quiet --disable-pip-version-check \
    --requirement "$source_dir/requirements.txt"
  cp "$source_dir/requirements.txt" "$stamp"
fi

# The command runs on the environment's python; its own module goes beside it.
libexec="$venv/libexec/ansamatweb"
mkdir -p "$libexec" "$venv/models"
install -m 0644 "$source_dir/whisper_model.py" "$libexec/whisper_model.py"
sed "1s|.*|#!$venv/bin/python|" "$source_dir/amw_transcribe" >"$libexec/amw_transcribe.new"
chmod 0755 "$libexec/amw_transcribe.new"
mv "$libexec/amw_transcribe.new" "$libexec/amw_transcribe"
ln -sfn ../libexec/ansamatweb/amw_transcribe "$venv/bin/amw_transcribe"

if [ -n "$model" ]; then
  "$venv/bin/amw_transcribe" --fetch --model "$model"
fi
