#!/usr/bin/env bash
# Runs one GUI test program on an X server of its own: no window of a test
# running beside it can cover what this one grabs from the screen or take
# its keyboard focus.  Xvfb picks a free display and names it on a pipe.
#
# A keeper outside this process tree owns the server and a folder that is
# the program's TMPDIR: ctest ends a test that runs too long by killing its
# whole tree, which no trap sees.  The keeper waits on a pipe that only this
# script holds open; once the script is gone, however it ended, it stops
# the server (which then removes its own lock and socket) and the folder.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/ward-display-XXXXXX")
mkfifo "$dir/display" "$dir/alive" "$dir/gone"
setsid -f bash -c '
  dir=$1
  exec 5>"$dir/gone"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$dir/display" 5>&- </dev/null >"$dir/log" 2>&1 &
  xvfb=$!
  read -r _ <"$dir/alive"
  kill "$xvfb" 2>/dev/null
  wait "$xvfb"
  rm -rf "$dir"
' keeper "$dir" </dev/null >/dev/null 2>&1
exec 5<"$dir/gone" 4>"$dir/alive"
number=""
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "own_display: Xvfb did not start" >&2
  cat "$dir/log" >&2
  status=1
else
  mkdir "$dir/tmp"
  DISPLAY=":$number" TMPDIR="$dir/tmp" "$@" 4>&- 5<&-
  status=$?
fi
# the keeper is done once its end of the second pipe closes
exec 4>&-
read -r _ <&5
exit "$status"
