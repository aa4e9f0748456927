#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for id, dpkg-query, sudo and
# apt-get: as root apt-get runs directly, as a user through sudo with
# DEBIAN_FRONTEND passed along, and without sudo one line says what to do.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}

# bin: the few real tools the script and the stand-ins use, plus stand-ins.
mkdir -p "$work/bin"
for tool in grep env cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
stand_in() {  # name, body
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in id 'echo "$FAKE_UID"'
stand_in dpkg-query '[ "$FAKE_INSTALLED" = yes ] && printf "install ok installed"; exit 0'
stand_in apt-get 'echo "apt-get $1 DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} uid=$FAKE_UID" >>"$LOG"'
# sudo resets the environment: only VAR=value words before the command pass
stand_in sudo 'echo "sudo" >>"$LOG"; exec env -i PATH="$PATH" LOG="$LOG" FAKE_UID=0 "$@"'

# name, uid, sudo present, packages installed, DEBIAN_FRONTEND given,
# expected status, expected log, expected text on stderr
cases=(
  "root|0|no|no||0|apt-get update DEBIAN_FRONTEND=noninteractive uid=0,apt-get install DEBIAN_FRONTEND=noninteractive uid=0|"
  "user with sudo|1000|yes|no||0|sudo,apt-get update DEBIAN_FRONTEND=noninteractive uid=0,sudo,apt-get install DEBIAN_FRONTEND=noninteractive uid=0|"
  "user with sudo, own frontend|1000|yes|no|readline|0|sudo,apt-get update DEBIAN_FRONTEND=readline uid=0,sudo,apt-get install DEBIAN_FRONTEND=readline uid=0|"
  "user without sudo|1000|no|no||1||as root run: apt-get install cmake g++"
  "nothing missing|1000|no|yes||0||"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name uid has_sudo installed frontend want_status want_log want_err <<<"$row"
  [ "$has_sudo" = yes ] || mv "$work/bin/sudo" "$work/sudo.off"
  : >"$work/log"
  env -i PATH="$work/bin" LOG="$work/log" FAKE_UID="$uid" FAKE_INSTALLED="$installed" \
    ${frontend:+DEBIAN_FRONTEND=$frontend} "$(command -v bash)" "$script" >"$work/out" 2>"$work/err"
  status=$?
  [ "$has_sudo" = yes ] || mv "$work/sudo.off" "$work/bin/sudo"
  log=$(paste -sd, "$work/log")
  [ "$status" -eq "$want_status" ] || fail "status $status, expected $want_status"
  [ "$log" = "$want_log" ] || fail "ran '$log', expected '$want_log'"
  if [ -n "$want_err" ]; then
    grep -qF "$want_err" "$work/err" || fail "stderr '$(cat "$work/err")' lacks '$want_err'"
    [ "$(grep -c . "$work/err")" -eq 1 ] || fail "stderr is not one line"
  else
    [ ! -s "$work/err" ] || fail "stderr '$(cat "$work/err")'"
  fi
done
[ "$failures" -eq 0 ] && echo "all cases pass"
exit $((failures > 0))
