#!/usr/bin/env bash
# Runs one GUI test program on an X server of its own: no window of a test
# running beside it can cover what this one grabs from the screen or take
# its keyboard focus.  Xvfb picks a free display and names it on a pipe.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/ward-display-XXXXXX")
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
number=""
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "own_display: Xvfb did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
