#!/usr/bin/env bash
# Whole-process timings on one file, each beside its OpenSSL command-line peer
# in the same run: SHA-256 and SHA-512 of the file against `openssl dgst`
# (digests compared), a "sha4" signature of a 100 MB file against
# `openssl dgst -sha512 -sign` on brainpoolP256r1, "aes" against
# `openssl enc -aes-256-cbc`, and the keystream ciphers "threefish" and
# "A_erm_8x" with 4 workers against 1 worker.
#
# Usage: bench/whole_process.sh [BUILD_DIR] [SIZE_MB]   (defaults: build, 1024)
# The files live in /dev/shm (or $WARD_BENCH_DIR) and are removed at exit.
# Each pair runs REPEAT times (default 3) in turn and the best time counts;
# A_erm_8x runs once (about 100 s with 4 workers on 1 GB; SKIP_SLOW=1 leaves
# it out).  The single-threaded pairs (hashing, signing) run pinned to CPU
# PIN_CPU (default 0) with taskset, the 1-worker threefish run on ONE_CPU
# when it is set.  Ratios are peer time / our time (above
# 1: Wardlight faster) and 1-worker / 4-worker time.
set -euo pipefail
build=${1:-build}
mb=${2:-1024}
repeat=${REPEAT:-3}
tool=$build/bench/ward_speed
[ -x "$tool" ] || { echo "no $tool: build the benchmarks first"; exit 2; }
dir=$(mktemp -d "${WARD_BENCH_DIR:-/dev/shm}/ward_whole.XXXXXX")
trap 'rm -rf "$dir"' EXIT

head -c $((mb << 20)) /dev/urandom >"$dir/file"
head -c $((100 << 20)) "$dir/file" >"$dir/doc"
openssl ecparam -name brainpoolP256r1 -genkey -noout -out "$dir/key.pem"
key=$(printf '%064x' 7) iv=$(printf '%032x' 0)
pin=(taskset -c "${PIN_CPU:-0}")
pin1=()
[ -z "${ONE_CPU:-}" ] || pin1=(taskset -c "$ONE_CPU")

# Wall seconds of one run of the command.
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 1000000000" | bc
}

# best A-command and B-command times over n runs in turn: "ours | peer".
# The files named in $fresh are removed (untimed) before each run, so that
# every run writes a new file as the first one does: replacing the file of
# the run before would add the freeing of its pages to the time.
fresh=""
pair() {
  local n=$1 label=$2; shift 2
  local a=() b=() x y ba="" bb=""
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for _ in $(seq "$n"); do
    [ -z "$fresh" ] || rm -f $fresh
    x=$(seconds "${a[@]}")
    [ -z "$fresh" ] || rm -f $fresh
    y=$(seconds "${b[@]}")
    if [ -z "$ba" ] || [ "$(echo "$x < $ba" | bc)" = 1 ]; then ba=$x; fi
    if [ -z "$bb" ] || [ "$(echo "$y < $bb" | bc)" = 1 ]; then bb=$y; fi
  done
  printf '%-44s %8.3f s  peer %8.3f s  ratio %.2f\n' "$label" "$ba" "$bb" \
    "$(echo "scale=4; $bb / $ba" | bc)"
}

echo "file: $mb MB in $dir; best of $repeat"
[ "$("$tool" sha2 "$dir/file")" = "$(openssl dgst -sha256 -r "$dir/file" | cut -d' ' -f1)" ] ||
  { echo "SHA-256 digests differ"; exit 1; }
[ "$("$tool" sha4 "$dir/file")" = "$(openssl dgst -sha512 -r "$dir/file" | cut -d' ' -f1)" ] ||
  { echo "SHA-512 digests differ"; exit 1; }
pair "$repeat" "SHA-256 file / openssl dgst -sha256" "${pin[@]}" "$tool" sha2 "$dir/file" -- \
  "${pin[@]}" openssl dgst -sha256 "$dir/file"
pair "$repeat" "SHA-512 file / openssl dgst -sha512" "${pin[@]}" "$tool" sha4 "$dir/file" -- \
  "${pin[@]}" openssl dgst -sha512 "$dir/file"
pair "$repeat" "sign 100 MB (sha4) / openssl dgst -sha512 -sign" \
  "${pin[@]}" "$tool" sign "$dir/doc" -- \
  "${pin[@]}" openssl dgst -sha512 -sign "$dir/key.pem" -out "$dir/doc.sig" "$dir/doc"
pair "$repeat" "aes encipher / openssl enc -aes-256-cbc" \
  "$tool" encipher aes 4 "$dir/file" "$dir/file.aes" -- \
  openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$dir/file" -out "$dir/file.enc"
pair "$repeat" "aes decipher / openssl enc -d -aes-256-cbc" \
  "$tool" decipher aes 4 "$dir/file.aes" "$dir/file.back" -- \
  openssl enc -d -aes-256-cbc -K "$key" -iv "$iv" -in "$dir/file.enc" -out "$dir/file.dec"
cmp -s "$dir/file" "$dir/file.back" || { echo "aes round trip differs"; exit 1; }
rm -f "$dir/file.aes" "$dir/file.back" "$dir/file.enc" "$dir/file.dec"
fresh="$dir/file.tf4 $dir/file.tf1"
pair "$repeat" "threefish encipher, 4 workers / 1 worker" \
  "$tool" encipher threefish 4 "$dir/file" "$dir/file.tf4" -- \
  "${pin1[@]}" "$tool" encipher threefish 1 "$dir/file" "$dir/file.tf1"
rm -f $fresh
fresh=""
[ -n "${SKIP_SLOW:-}" ] && exit 0
pair 1 "A_erm_8x encipher, 4 workers / 1 worker" \
  "$tool" encipher A_erm_8x 4 "$dir/file" "$dir/file.e4" -- \
  "$tool" encipher A_erm_8x 1 "$dir/file" "$dir/file.e1"
