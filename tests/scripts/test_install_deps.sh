#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for id, dpkg-query, sudo and
# apt-get: "run" installs only what the program needs, "test" that and the
# test tools, each only what is missing; as root apt-get runs directly, as a
# user through sudo with DEBIAN_FRONTEND passed along, and without sudo one
# line says what to do.  apt-get's own output reaches the user.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}

run_list="cmake g++ make libwxgtk3.2-dev libssl-dev gnupg"
tool_list="libgtest-dev libbenchmark-dev libgmp-dev xvfb xauth x11-utils x11-apps python3 valgrind clang libclang-rt-14-dev"

# bin: the few real tools the script and the stand-ins use, plus stand-ins.
mkdir -p "$work/bin"
for tool in grep env cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
stand_in() {  # name, body
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in id 'echo "$FAKE_UID"'
# FAKE_INSTALLED: the installed packages, blank-separated
stand_in dpkg-query 'for p in $FAKE_INSTALLED; do [ "$p" = "${!#}" ] && printf "install ok installed"; done; exit 0'
# logs its command and options; the packages of an install go to PKGS
stand_in apt-get '
words=("$1"); shift
pkgs=()
for a in "$@"; do case $a in -*) words+=("$a") ;; *) pkgs+=("$a") ;; esac; done
echo "apt-get ${words[*]} DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} uid=$FAKE_UID" >>"$LOG"
[ ${#pkgs[@]} -eq 0 ] || echo "${pkgs[*]}" >>"$PKGS"
echo "Get:1 stand-in ${words[0]}"'
# sudo resets the environment: only VAR=value words before the command pass
stand_in sudo 'echo "sudo" >>"$LOG"; exec env -i PATH="$PATH" LOG="$LOG" PKGS="$PKGS" FAKE_UID=0 "$@"'

as_root="apt-get update DEBIAN_FRONTEND=noninteractive uid=0,apt-get install -y DEBIAN_FRONTEND=noninteractive uid=0"
by_sudo="sudo,apt-get update DEBIAN_FRONTEND=noninteractive uid=0,sudo,apt-get install -y DEBIAN_FRONTEND=noninteractive uid=0"
# name, argument, uid, sudo present, packages installed (run, tools, all or
# none), DEBIAN_FRONTEND given, expected status, expected log, expected
# packages installed, expected text on stderr
cases=(
  "run as root|run|0|no|none||0|$as_root|$run_list|"
  "test as root|test|0|no|none||0|$as_root|$run_list $tool_list|"
  "test after run|test|0|no|run||0|$as_root|$tool_list|"
  "run after test|run|0|no|all||0|||"
  "run with only the tools|run|0|no|tools||0|$as_root|$run_list|"
  "user with sudo|test|1000|yes|none||0|$by_sudo|$run_list $tool_list|"
  "user with sudo, own frontend|run|1000|yes|none|readline|0|${by_sudo//noninteractive/readline}|$run_list|"
  "user without sudo|run|1000|no|none||1|||as root run: apt-get install $run_list"
  "user without sudo, test|test|1000|no|run||1|||as root run: apt-get install $tool_list"
  "nothing missing|test|1000|no|all||0|||"
  "no list named||0|no|none||2|||usage:"
  "unknown list|build|0|no|none||2|||usage:"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case_name list uid has_sudo installed frontend want_status want_log want_pkgs \
    want_err <<<"$row"
  case $installed in
    run) installed=$run_list ;; tools) installed=$tool_list ;;
    all) installed="$run_list $tool_list" ;; none) installed="" ;;
  esac
  [ "$has_sudo" = yes ] || mv "$work/bin/sudo" "$work/sudo.off"
  : >"$work/log"
  : >"$work/pkgs"
  env -i PATH="$work/bin" LOG="$work/log" PKGS="$work/pkgs" FAKE_UID="$uid" \
    FAKE_INSTALLED="$installed" ${frontend:+DEBIAN_FRONTEND=$frontend} \
    "$(command -v bash)" "$script" ${list:+"$list"} >"$work/out" 2>"$work/err"
  status=$?
  [ "$has_sudo" = yes ] || mv "$work/sudo.off" "$work/bin/sudo"
  log=$(paste -sd, "$work/log")
  [ "$status" -eq "$want_status" ] || fail "status $status, expected $want_status"
  [ "$log" = "$want_log" ] || fail "ran '$log', expected '$want_log'"
  [ "$(cat "$work/pkgs")" = "$want_pkgs" ] || fail "installed '$(cat "$work/pkgs")', expected '$want_pkgs'"
  if [ -n "$want_log" ]; then
    [ "$(grep -c '^Get:1 stand-in' "$work/out")" -eq 2 ] || fail "apt-get's output did not show: '$(cat "$work/out")'"
  fi
  if [ -n "$want_err" ]; then
    grep -qF "$want_err" "$work/err" || fail "stderr '$(cat "$work/err")' lacks '$want_err'"
    [ "$(grep -c . "$work/err")" -eq 1 ] || fail "stderr is not one line"
  else
    [ ! -s "$work/err" ] || fail "stderr '$(cat "$work/err")'"
  fi
done
[ "$failures" -eq 0 ] && echo "all cases pass"
exit $((failures > 0))
