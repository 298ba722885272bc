#!/usr/bin/env bash
# Builds the libFuzzer programs with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, and runs each for a bounded time over its seed corpus fuzz/corpus/<program>/.
# Usage: scripts/fuzz.sh [seconds per program, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELQUOR_FUZZ=ON -DVELQUOR_BENCH=OFF >/dev/null
programs=()
for source in fuzz/*_fuzzer.cpp; do programs+=("$(basename "$source" .cpp)"); done
ninja -C build-fuzz "${programs[@]}"

for program in "${programs[@]}"; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  scratch="build-fuzz/corpus/$program"
  artifacts="build-fuzz/artifacts/$program/"
  mkdir -p "$scratch" "$artifacts"
  echo "== $program: ${seconds}s"
  "build-fuzz/fuzz/$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 \
    -artifact_prefix="$artifacts" -print_final_stats=1 "$scratch" "fuzz/corpus/$program"
done
