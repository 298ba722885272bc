#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
#   scripts/test.sh              normal build (build/)
#   scripts/test.sh --sanitize   address + undefined-behaviour sanitizer build (build-asan/)
#   scripts/test.sh --help       this help
# One suite or test: ninja -C build TARGET, then ctest --test-dir build -R REGEX
# --output-on-failure. The tests labelled world need root; without it they are reported as
# skipped, and the closing lines say how many tests were skipped and why.
set -euo pipefail
case "${1:-}" in
  -h|--help)
    sed -n '2,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//'
    exit 0 ;;
  ""|--sanitize) ;;
  *) echo "scripts/test.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-asan
# Testing/ is there once the suite has run: built before, so only the steps that run show.
if [ -d "$dir/Testing" ]; then
  ninja -C "$dir" | sed -u -e '/^ninja: Entering directory/d' -e '/^ninja: no work to do/d' \
    -e '/Re-checking globbed directories/d'
else
  echo "Building the app and its tests in $dir/ (first time: up to about 12 minutes)…"
  ninja -C "$dir"
fi
echo "Running the tests…"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# At least four at a time: the long tests mostly wait on the real clock, so a 2-core machine
# would otherwise sit idle behind them.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
# What cannot run here (worlds without root, ICMP without permission) is skipped, not failed;
# the summary says how many and why.
status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit junit.xml || status=$?
python3 scripts/test_summary.py "$dir/junit.xml"
exit "$status"
