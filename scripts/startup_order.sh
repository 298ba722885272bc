#!/usr/bin/env bash
# Writes Velquor/startup-order.txt: the functions `velquor` runs from exec to its first screen, on
# a first run and on a later one. The link puts them next to each other, so start-up touches a few
# pages of code instead of most of them. Rerun after larger changes to start-up (needs valgrind):
#   scripts/startup_order.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
binary="${1:-build}/Velquor/velquor"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The first run also closes the one-time popup over the main screen, as the cold-start bench does;
# the consent run is a first run that stops at its first screen.
printf '%s\n' 'wait-for acceptButton 10' 'tap acceptButton' 'wait-for closeButton 10' \
  'tap closeButton' 'wait-for startButton 10' 'quit' >"$scratch/first.txt"
printf 'wait-for startButton 10\nquit\n' >"$scratch/later.txt"
printf 'wait-for acceptButton 10\nquit\n' >"$scratch/consent.txt"
for run in first later consent; do
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$scratch/$run.out" \
    "$binary" --data-dir "$scratch/device-${run/later/first}" --network up --ad-delay 0 \
    --ad-init-delay 0 --server-list-url https://127.0.0.1:1/vpn/list-v2.json \
    --script "$scratch/$run.txt" >/dev/null 2>&1
done
# Function lines name "file:symbol [object]"; keep the program's own symbols, each once, without
# the "'N" callgrind adds to a function's recursive calls (no such symbol exists). A later start
# comes first, then the first screen of a first run, then what only the first run's taps add: the
# kernel maps code in large blocks, so each start should find its functions in the fewest.
for run in later consent first; do
  callgrind_annotate --threshold=100 "$scratch/$run.out" 2>/dev/null |
    grep -F "[$(realpath "$binary")]" |
    sed -E -e 's/^ *[0-9,]+ \([^)]*\) +//; s/ \[.*//; s/^[^:]*://' -e "s/'[0-9]+$//"
done | grep -Ev '^(0x|\()' | awk '!seen[$0]++' >Velquor/startup-order.txt
wc -l Velquor/startup-order.txt
