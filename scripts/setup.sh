#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, apt-get; only what is missing) and
# configures a build directory.  Usage: scripts/setup.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config python3
  libplist-dev libfmt-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libcurl4-openssl-dev
  libc-ares-dev libedit-dev libpng-dev libjpeg-dev libjpeg-turbo-progs googletest libgtest-dev libgmock-dev
  libbenchmark-dev librlottie-dev openvpn iproute2 openssl dnsmasq-base iputils-ping bind9-dnsutils
  curl util-linux
  clang libclang-rt-14-dev lld ccache
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "scripts/setup.sh: missing packages; as root, run: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing packages (first time only): ${missing[*]}…"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-asan
# VELQUOR_WERROR=ON (CI) makes compiler warnings errors; unset, the build keeps what it had.
werror=()
[ -z "${VELQUOR_WERROR:-}" ] || werror=("-DVELQUOR_WERROR=$VELQUOR_WERROR")
# Quiet once configured; the first time says what takes the moment.
[ -f "$dir/build.ninja" ] || echo "Configuring the build in $dir/…"
if [ "$dir" = build-asan ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELQUOR_SANITIZE=ON \
    -DVELQUOR_BENCH=OFF ${werror[@]+"${werror[@]}"} >/dev/null
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${werror[@]+"${werror[@]}"} >/dev/null
fi
