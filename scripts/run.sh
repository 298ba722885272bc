#!/usr/bin/env bash
# Sets everything up, builds, and starts the app on the simulated device.
# Options after the script name go to the `velquor` program (try --help); relative paths in them
# (--script, --data-dir) are taken from the directory you call it from.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# Set-up and build talk on stderr, so the program's own output stays alone on stdout.
(
  cd "$repo"
  scripts/setup.sh
  if [ -x build/Velquor/velquor ]; then
    # Rebuilds show only the steps that ran.
    ninja -C build velquor | sed -u -e '/^ninja: Entering directory/d' -e '/^ninja: no work to do/d' \
      -e '/Re-checking globbed directories/d'
  else
    echo "Building velquor (first time: up to about 5 minutes)…"
    ninja -C build velquor
  fi
) >&2
exec "$repo/build/Velquor/velquor" "$@"
