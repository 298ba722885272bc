#!/usr/bin/env bash
# Sets everything up, builds, and starts the app on the simulated device, inside the default
# simulated internet (tools/world) when the machine allows it: --no-world runs it on the host's
# network. Other options go to the `velquor` program (try --help); relative paths in them
# (--script, --data-dir) are taken from the directory you call it from.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
world=yes
args=()
for arg in "$@"; do
  if [ "$arg" = --no-world ]; then world=no; else args+=("$arg"); fi
done
set -- ${args[@]+"${args[@]}"}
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
velquor="$repo/build/Velquor/velquor"
# Worlds are network namespaces: they need root, and a kernel that lets us make them.
if [ "$world" = no ]; then
  echo "Network: the host's (--no-world)." >&2
elif [ "$(id -u)" != 0 ]; then
  echo "Network: the host's (the simulated internet needs root)." >&2
elif ! unshare --net --pid --mount --fork true 2>/dev/null; then
  echo "Network: the host's (this machine does not allow network namespaces)." >&2
else
  echo "Network: the default simulated internet (tools/world/default.json; --no-world for the host's)." >&2
  exec "$repo/tools/world/world" run -- "$velquor" "$@"
fi
exec "$velquor" "$@"
