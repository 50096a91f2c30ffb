#!/usr/bin/env bash
# test.sh: builds everything and runs every test, on a fresh machine too.
#
# Stages: packages (installed when run as root), the source format, the Release build with
# unit and program tests, the browser and web server tests, the reliability suite, the
# new-message mail with its real parts (msmtp, an SMTP server on loopback), the transcription
# command with its real engine and the smallest model (fetched in its set-up), the
# Debian package (built, upgraded from 1.0.0, installed, served and purged), the demo, the
# same unit and program tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short fuzzing run of every target side by side. At the end, passed or not, one line says
# how long each stage took. Set AMW_QUICK=1 to run only the first build's tests; AMW_JOBS
# to use fewer cores than the machine has.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
export AMW_JOBS=${AMW_JOBS:-$(nproc)}
jobs=$AMW_JOBS
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# stage NAME: ends the stage before (its time noted) and starts the next.
stage_name="" stage_start=$SECONDS times=()
end_stage() {
  [ -z "$stage_name" ] || times+=("$stage_name $((SECONDS - stage_start))s")
  stage_name=""
}
stage() {
  end_stage
  stage_name=$* stage_start=$SECONDS
  printf '\n==== %s ====\n' "$*"
}
print_times() {
  local status=$?
  [ -z "${sanitize_build_pid:-}" ] || kill -- "-$sanitize_build_pid" 2>/dev/null || true
  end_stage
  local joined
  joined=$(printf '%s, ' "${times[@]}")
  printf '\ntimes: %s; total %ss%s\n' "${joined%, }" "$SECONDS" "$([ "$status" = 0 ] || echo " (stopped: failed)")"
}
trap print_times EXIT

stage "packages"
extra_lists=()
for list in deploy/packages.txt tests/e2e/packages.txt tests/reliability/packages.txt \
            tests/notify/packages.txt tests/transcribe/packages.txt tests/package/packages.txt \
            tests/fuzz/packages.txt tests/judgement/packages.txt; do
  [ -f "$list" ] && extra_lists+=("$list")
done
scripts/install-deps.sh scripts/packages.txt "${extra_lists[@]}"

# Run as root, the programs under test give up root for an unprivileged owner (www-data,
# nobody) and then run the checkout's encoder stubs and tools: every directory down to the
# checkout must let others pass (only that right is added, and only where it is missing).
if [ "$(id -u)" -eq 0 ]; then
  dir=$top
  while [ "$dir" != / ]; do
    if [ -z "$(find "$dir" -maxdepth 0 -perm -o=x)" ]; then
      echo "test.sh: letting others pass through $dir (chmod o+x), for the programs' own user"
      chmod o+x "$dir"
    fi
    dir=$(dirname "$dir")
  done
fi

stage "source format"
# Every C and C++ file as .clang-format has it; the fuzzers' inputs are data, not source.
find src tests tools bench \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
  -not -path '*/corpus/*' -not -path '*/regressions/*' -not -path '*/node_modules/*' -print0 |
  xargs -0 clang-format --dry-run --Werror

stage "build (Release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build -j "$jobs"

stage "unit and program tests"
ctest --test-dir build --output-on-failure -j "$jobs"

[ "${AMW_QUICK:-0}" = 1 ] && exit 0

# The sanitizer build needs nothing of the stages between: on a machine with cores to spare
# it is made meanwhile, at a lower priority and with half of them, and only waited for at its
# stage. On a small machine (CI's two cores) it stays a stage of its own.
configure_sanitize() {
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DAMW_SANITIZE=ON >/dev/null
}
sanitize_build_pid=""
if [ "$jobs" -ge 8 ]; then
  mkdir -p build-sanitize
  # In a process group of its own, so that a run that stops early stops it too.
  export -f configure_sanitize
  setsid bash -c 'configure_sanitize && nice -n 10 ninja -C build-sanitize -j "$1"' _ \
    "$((jobs / 2))" >build-sanitize/background-build.log 2>&1 &
  sanitize_build_pid=$!
fi

if [ -x tests/e2e/run ]; then
  stage "web servers and browser"
  tests/e2e/run
fi

if [ -x tests/reliability/run ]; then
  stage "reliability"
  tests/reliability/run
fi

if [ -x tests/notify/run ]; then
  stage "new-message mail"
  tests/notify/run
fi

if [ -x tests/transcribe/run ]; then
  # Its set-up installs the engine from PyPI and fetches the smallest model from the hub.
  stage "transcription"
  tests/transcribe/run
fi

if [ -x tests/package/run ]; then
  stage "Debian package"
  tests/package/run
fi

if [ -x tests/demo/run ]; then
  stage "demo"
  tests/demo/run
fi

stage "unit and program tests under ASan and UBSan"
if [ -n "$sanitize_build_pid" ]; then
  wait "$sanitize_build_pid" || { tail -n 40 build-sanitize/background-build.log; exit 1; }
  sanitize_build_pid=""
fi
configure_sanitize
ninja -C build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -x tests/fuzz/run ]; then
  stage "fuzzing"
  tests/fuzz/run
fi

end_stage
printf '\n==== all tests passed ====\n'
