#!/usr/bin/env bash
# Sets everything up, builds, and starts the app on the simulated device.
# Options after the script name go to the `velquor` program (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ninja -C build velquor >/dev/null
exec build/Velquor/velquor "$@"
