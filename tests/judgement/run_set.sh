#!/usr/bin/env bash
# run_set.sh: makes the labelled set of recordings and judges it (a ctest test).
#
#   run_set.sh WAV_VARIANT JUDGE_SET OUT_DIR
#
# espeak-ng and sox make the set; without them the test fails and says so (the test command,
# scripts/test.sh, installs them from tests/judgement/packages.txt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
variant=$1 judge=$2 out=$3
missing=()
for tool in espeak-ng sox soxi; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "judgement set: ${missing[*]} missing; install the packages of tests/judgement/packages.txt" >&2
  echo "  (apt-get install espeak-ng sox; scripts/test.sh does it as root)" >&2
  exit 1
fi
"$here/make_set.sh" "$out" "$variant"
"$judge" "$out"
