#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test: the full build
# (each GUI test program on an Xvfb server of its own) and the engine tests again under ASan + UBSan, the
# programs in random order and the tests of each program shuffled; then the
# fuzz targets (clang, libFuzzer, ASan + UBSan) replay their seed corpora and
# fuzz for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test
export LC_ALL=C.UTF-8
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARD_GUI=ON -DWARD_TESTS=ON -DWARD_BENCH=ON \
  -DWARD_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DWARD_SANITIZE=ON -DWARD_GUI=OFF -DWARD_BENCH=OFF \
  -DWARD_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"

echo "== tests (full build, GUI programs under Xvfb)"
ctest --test-dir build --output-on-failure --schedule-random -j "$jobs"
echo "== engine tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --schedule-random -j "$jobs" -L engine

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DWARD_FUZZ=ON -DWARD_GUI=OFF -DWARD_TESTS=OFF -DWARD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
echo "== fuzz targets (libFuzzer, ASan + UBSan): the corpora, then 3 s each"
tests/fuzz/run.sh build-fuzz 3 "$jobs"
