#!/usr/bin/env bash
# The quick loop: builds with the dev preset (Ninja, ccache, no benchmarks or
# fuzz targets) into build-dev and runs the unit tests (core, commands and
# the windows offscreen). The whole suite is scripts/test.sh.
#   usage: scripts/check.sh [ctest arguments...]   e.g. -R Refine
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v ninja >/dev/null || ! command -v ccache >/dev/null; then
  bash scripts/install-deps.sh
fi
[ -f build-dev/CMakeCache.txt ] || cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset unit "$@"
