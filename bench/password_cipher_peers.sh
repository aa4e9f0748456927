#!/usr/bin/env bash
# The password cipher ("Hardened Password Encrypt") on one file, whole
# processes timed beside their peers in the same run: the same engine inside
# an elliptic cipher file (ward_speed ell-encipher / ell-decipher), `gpg -c` /
# `gpg -d`, and `openssl enc -aes-256-cbc -pbkdf2` with an HMAC-SHA-256 pass
# over its output (`openssl dgst -hmac`; deciphering checks it first).
#
# Usage: bench/password_cipher_peers.sh [BUILD_DIR] [SIZE_MB]   (defaults: build, 1024)
# CIPHERS: identifiers of the dialog's table (default "aes threefish chimera
# vlightx"); REPEAT: rounds (default 3), the best time of each command counts;
# within a round the commands run one after the other (ours, elliptic, gpg,
# openssl), so that a neighbour's load falls on all of them alike.  Every
# command runs pinned to the CPUs PIN_CPUS (default 0-4) with taskset.  The
# files live in /dev/shm (or $WARD_BENCH_DIR) and are removed at exit.
#
# Printed per cipher and direction: the seconds of each command, then
# ours / elliptic (goal: at most 1.15) and gpg / ours (above 1: faster than gpg).
set -euo pipefail
build=${1:-build}
mb=${2:-1024}
repeat=${REPEAT:-3}
ciphers=${CIPHERS:-aes threefish chimera vlightx}
tool=$build/bench/ward_speed
[ -x "$tool" ] || { echo "no $tool: build the benchmarks first"; exit 2; }
command -v gpg >/dev/null || { echo "no gpg"; exit 2; }
dir=$(mktemp -d "${WARD_BENCH_DIR:-/dev/shm}/ward_pw.XXXXXX")
trap 'gpgconf --homedir "$dir/gnupg" --kill gpg-agent 2>/dev/null || true; rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/gnupg" "$dir/p" "$dir/d" "$dir/e"
export GNUPGHOME=$dir/gnupg
pw="a password for the benchmark"
pin=(taskset -c "${PIN_CPUS:-0-4}")

head -c $((mb << 20)) /dev/urandom >"$dir/p/plain"

# Wall seconds of one run of the command.
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 1000000000" | bc
}
lower() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

gpg_args=(--batch --yes --quiet --pinentry-mode loopback --passphrase "$pw")
ossl_enc() {
  openssl enc -aes-256-cbc -pbkdf2 -pass "pass:$pw" -in "$dir/p/plain" -out "$dir/o.enc" &&
    openssl dgst -sha256 -hmac "$pw" -out "$dir/o.mac" "$dir/o.enc"
}
ossl_dec() {
  [ "$(openssl dgst -sha256 -hmac "$pw" "$dir/o.enc")" = "$(cat "$dir/o.mac")" ] &&
    openssl enc -d -aes-256-cbc -pbkdf2 -pass "pass:$pw" -in "$dir/o.enc" -out "$dir/o.back"
}
export -f ossl_enc ossl_dec
export dir pw

echo "file: $mb MB in $dir; best of $repeat; pinned to CPUs ${PIN_CPUS:-0-4}"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for id in $ciphers; do
  pe="" ee="" ge="" oe="" pd="" ed="" gd="" od=""
  for _ in $(seq "$repeat"); do
    # enciphering: each command writes a new file
    rm -f "$dir/p/plain_ciph" "$dir/e/plain.ell" "$dir/g.gpg" "$dir/o.enc"
    pe=$(lower "$pe" "$(seconds "${pin[@]}" "$tool" ciph-encipher "$id" "$dir/p/plain")")
    ee=$(lower "$ee" "$(seconds "${pin[@]}" "$tool" ell-encipher "$id" "$dir/p/plain" "$dir/e/plain.ell")")
    ge=$(lower "$ge" "$(seconds "${pin[@]}" gpg "${gpg_args[@]}" -c -o "$dir/g.gpg" "$dir/p/plain")")
    oe=$(lower "$oe" "$(seconds "${pin[@]}" bash -c ossl_enc)")
    # deciphering: the outputs of the round before removed untimed
    mv "$dir/p/plain_ciph" "$dir/d/plain_ciph"
    rm -f "$dir/d/plain" "$dir/d/plain_old" "$dir/e/plain" "$dir/g.back" "$dir/o.back"
    pd=$(lower "$pd" "$(seconds "${pin[@]}" "$tool" ciph-decipher "$dir/d/plain_ciph")")
    ed=$(lower "$ed" "$(seconds "${pin[@]}" "$tool" ell-decipher "$dir/e/plain.ell")")
    gd=$(lower "$gd" "$(seconds "${pin[@]}" gpg "${gpg_args[@]}" -d -o "$dir/g.back" "$dir/g.gpg")")
    od=$(lower "$od" "$(seconds "${pin[@]}" bash -c ossl_dec)")
    for f in "$dir/d/plain" "$dir/e/plain" "$dir/g.back" "$dir/o.back"; do
      cmp -s "$dir/p/plain" "$f" || { echo "$id: $f differs from the plain file"; exit 1; }
    done
    rm -f "$dir/d/plain_ciph"
  done
  for way in encipher decipher; do
    if [ $way = encipher ]; then p=$pe e=$ee g=$ge o=$oe; else p=$pd e=$ed g=$gd o=$od; fi
    printf '%-10s %-8s ours %7.3f s  elliptic %7.3f s  gpg %7.3f s  openssl+HMAC %7.3f s  | ours/elliptic %.2f  gpg/ours %.2f  openssl/ours %.2f\n' \
      "$id" "$way" "$p" "$e" "$g" "$o" "$(echo "scale=4; $p / $e" | bc)" \
      "$(echo "scale=4; $g / $p" | bc)" "$(echo "scale=4; $o / $p" | bc)"
  done
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
