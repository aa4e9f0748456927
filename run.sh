#!/usr/bin/env bash
# Installs what is missing, builds, and starts Wardlight in a working folder
# that holds its pictures (it loads them from ./).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export LC_ALL=${LC_ALL:-C.UTF-8}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARD_TESTS=OFF -DWARD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target wardlight
mkdir -p run
cp -f resources/*.png resources/*.xpm resources/ellipse_list.els resources/ellipse_list.els.ecsm run/ 2>/dev/null || true
cd run
exec ../build/src/app/wardlight
