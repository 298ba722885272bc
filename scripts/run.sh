#!/usr/bin/env bash
# Sets everything up, builds, and starts the app on the simulated device.
#   scripts/run.sh [--no-world | --world-name NAME] [VELQUOR OPTIONS]
#   --no-world          run on the host's network, not in the simulated internet
#   --world-name NAME   run in the world NAME, started if it is not up; it stays up after the
#                       app ends, so its logs can be read and the next start finds it as left:
#                       tools/world/world exec NAME -- sh -c 'cat $VELQUOR_WORLD/dns/1.1.1.1.jsonl'
#                       tools/world/world down NAME ends it
#   --help              this help and the program's own options (starts nothing)
# As root, the app runs inside the default simulated internet (tools/world, default.json), a
# throw-away one that ends with the app unless --world-name names one. Other options go to the
# `velquor` program; relative paths in them (--script, --data-dir) are taken from the directory
# you call it from.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
world=yes
name=""
help=no
args=()
while (($#)); do
  case "$1" in
    --no-world) world=no ;;
    --world-name)
      [ $# -ge 2 ] || { echo "scripts/run.sh: --world-name needs a NAME" >&2; exit 2; }
      name="$2"
      shift ;;
    --world-name=*) name="${1#--world-name=}" ;;
    -h|--help) help=yes ;;
    *) args+=("$1") ;;
  esac
  shift
done
set -- ${args[@]+"${args[@]}"}
if [ "$help" = yes ]; then
  sed -n '2,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//'
  echo "The program's options (after building it):"
fi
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
if [ "$help" = yes ]; then exec "$velquor" --help; fi
# Worlds are network namespaces: they need root, and a kernel that lets us make them.
if [ "$world" = no ]; then
  echo "Network: the host's (--no-world)." >&2
elif [ "$(id -u)" != 0 ]; then
  echo "Network: the host's (the simulated internet needs root)." >&2
elif ! unshare --net --pid --mount --fork true 2>/dev/null; then
  echo "Network: the host's (this machine does not allow network namespaces)." >&2
else
  tool="$repo/tools/world/world"
  if [ -n "$name" ]; then
    if [ ! -e "/run/velquor-world/$name.json" ]; then "$tool" up --name "$name" >&2; fi
    echo "Network: the simulated internet $name, which stays up: read its logs with" \
      "tools/world/world exec $name -- sh -c 'ls \$VELQUOR_WORLD/dns'; end it with" \
      "tools/world/world down $name." >&2
    exec "$tool" exec "$name" -- "$velquor" "$@"
  fi
  echo "Network: the default simulated internet (tools/world/default.json), which ends with the" \
    "app; --world-name NAME keeps one to look inside, --no-world runs on the host's network." >&2
  exec "$tool" run -- "$velquor" "$@"
fi
exec "$velquor" "$@"
