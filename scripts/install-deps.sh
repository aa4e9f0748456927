#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing:
# as root with apt-get, else through sudo when there is one; else it says
# in one line what to install and how.
set -euo pipefail
pkgs=(cmake g++ make pkg-config libwxgtk3.2-dev libgtest-dev libgmock-dev
      libbenchmark-dev libgmp-dev libssl-dev libbotan-2-dev xvfb xauth python3 gnupg valgrind
      clang libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
export DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-noninteractive}
if [ "$(id -u)" -eq 0 ]; then
  as_root() { "$@"; }
elif command -v sudo >/dev/null 2>&1; then
  # sudo drops the environment; the variable goes along by name
  as_root() { sudo DEBIAN_FRONTEND="$DEBIAN_FRONTEND" "$@"; }
else
  echo "missing packages: ${missing[*]}; as root run: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
as_root apt-get update -qq
as_root apt-get install -y -qq "${missing[@]}" >/dev/null
