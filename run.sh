#!/usr/bin/env bash
# Installs what building and running Wardlight needs when missing, builds the
# program in build-run/ (no tests, no benchmarks; test.sh keeps build/) and
# starts it in a working folder that holds its pictures (it loads them from
# ./).  WARD_BUILD_DIR names another tree to build it in, as configured
# there: test.sh's run test passes its own build.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh run
export LC_ALL=${LC_ALL:-C.UTF-8}
if [ -n "${WARD_BUILD_DIR:-}" ]; then
  build=$WARD_BUILD_DIR
else
  build=build-run
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARD_GUI=ON -DWARD_TESTS=OFF \
    -DWARD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target wardlight
program=$(cd "$build" && pwd)/bin/wardlight
mkdir -p run
cp -f resources/*.png resources/*.xpm resources/ellipse_list.els resources/ellipse_list.els.ecsm run/ 2>/dev/null || true
cd run
exec "$program"
