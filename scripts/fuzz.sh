#!/usr/bin/env bash
# Builds the libFuzzer programs with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, and runs each for a bounded time over its seed corpus fuzz/corpus/<program>/.
# The programs run side by side, each single-threaded; each one's output is printed whole once
# it ends, and the run fails when any of them found something.
# Usage: scripts/fuzz.sh [seconds per program, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELQUOR_FUZZ=ON -DVELQUOR_BENCH=OFF >/dev/null
programs=()
for source in fuzz/*_fuzzer.cpp; do programs+=("$(basename "$source" .cpp)"); done
ninja -C build-fuzz "${programs[@]}"

pids=()
for program in "${programs[@]}"; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  scratch="build-fuzz/corpus/$program"
  artifacts="build-fuzz/artifacts/$program/"
  mkdir -p "$scratch" "$artifacts"
  "build-fuzz/fuzz/$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 \
    -artifact_prefix="$artifacts" -print_final_stats=1 "$scratch" "fuzz/corpus/$program" \
    >"build-fuzz/$program.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!programs[@]}"; do
  program="${programs[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  echo "== $program: ${seconds}s, exit $status"
  cat "build-fuzz/$program.log"
  [ "$status" -eq 0 ] || failed+=("$program")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2
  exit 1
fi
