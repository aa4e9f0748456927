#!/bin/sh
# Makes the maintainer key pair once and signs the shipped domain list.
#   scripts/make_maintainer_key.sh keygen   -> prints the public point for
#                                              src/common/builtin.h
#   scripts/make_maintainer_key.sh sign     -> resources/ellipse_list.els(.ecsm)
# The private key lives in $WARD_MAINTAINER_KEY (default
# /tmp/wardlight_maintainer.key), never in the repository.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
key=${WARD_MAINTAINER_KEY:-/tmp/wardlight_maintainer.key}
build=${WARD_MAINTAINER_BUILD:-/tmp/wardlight_maintainer_build}
case "$key" in "$here"/*) echo "keep the private key outside the repository" >&2; exit 1;; esac
cmake -S "$here" -B "$build" -DWARD_GUI=OFF -DWARD_TESTS=OFF -DWARD_BENCH=OFF >/dev/null
cmake --build "$build" --target ward_maintainer_tool -j8 >/dev/null
case "$1" in
  keygen) "$build/src/elliptic/ward_maintainer_tool" keygen "$key" ;;
  sign) "$build/src/elliptic/ward_maintainer_tool" sign "$key" "$here/resources" ;;
  *) echo "usage: $0 keygen|sign" >&2; exit 2 ;;
esac
