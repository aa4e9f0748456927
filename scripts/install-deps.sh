#!/usr/bin/env bash
# Installs the Debian packages that are missing: "run" (run.sh) what building
# and running the program needs, "test" (test.sh) that and the test,
# benchmark and fuzz tools.  As root with apt-get, else through sudo when
# there is one; else it says in one line what to install and how.
set -euo pipefail
run_pkgs=(cmake g++ make libwxgtk3.2-dev libssl-dev gnupg)
test_pkgs=(libgtest-dev libbenchmark-dev libgmp-dev xvfb xauth x11-utils x11-apps python3
           valgrind clang libclang-rt-14-dev)
case "${1:-}" in
  run) pkgs=("${run_pkgs[@]}") ;;
  test) pkgs=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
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
# apt's own lines show what is fetched while it downloads
as_root apt-get update
as_root apt-get install -y "${missing[@]}"
