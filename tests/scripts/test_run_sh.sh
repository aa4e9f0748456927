#!/usr/bin/env bash
# ./run.sh as the README has it, with a fresh HOME, on the X server that
# own_display.sh gives it: run.sh builds the program in the given tree (built
# already: no rebuild of the world) and starts it; within the bound the
# program's first window has to be mapped: the question whether to create
# the secrets folder, a dialog of the program's window class with no title.
# The screen is then saved (first_window.xwd in the output folder) and the
# program ended.  Fails when run.sh ends first, whatever its status.
# Arguments: source folder, build tree, output folder, bound in seconds.
set -uo pipefail
source=$1 build=$2 out=$3 bound=${4:-60}
home=$(mktemp -d)
pid=
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -- "-$pid"  # run.sh, or the build it runs
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$home"
}
trap finish EXIT
mkdir -p "$out"
rm -f "$out/first_window.xwd"

# The mapped top-level windows of the program's class with their titles:
# "id<TAB>title" per line (no window manager here: they are children of root).
program_windows() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*("wardlight" "Wardlight").*/\1/p'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    printf '%s\t%s\n' "$id" "$(xprop -id "$id" _NET_WM_NAME 2>/dev/null |
      sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')"
  done
}

started=$SECONDS
HOME=$home WARD_BUILD_DIR=$build setsid "$source/run.sh" >"$out/run.log" 2>&1 &
pid=$!
window=
while [ -z "$window" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: run.sh ended with status $? before the first window was mapped; its output:"
    cat "$out/run.log"
    pid=
    exit 1
  fi
  if [ $((SECONDS - started)) -ge "$bound" ]; then
    echo "FAIL: no window of the program within $bound s; windows: $(program_windows | paste -sd' ')"
    cat "$out/run.log"
    exit 1
  fi
  window=$(program_windows | awk -F'\t' '$2 == "" { print $1; exit }')
  [ -n "$window" ] || sleep 0.2  # the poll's interval
done
echo "first window $window mapped after $((SECONDS - started)) s"
if ! xwd -silent -id "$window" -out "$out/first_window.xwd" || [ ! -s "$out/first_window.xwd" ]; then
  echo "FAIL: no screenshot of window $window"
  exit 1
fi
echo "screenshot: $out/first_window.xwd"
