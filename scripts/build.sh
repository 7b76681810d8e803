#!/usr/bin/env bash
# Configures and builds Volmar in ./build (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache, where installed, with paths taken relative to the checkout, so
# that another clone of the same sources builds from the cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build build -j "$(nproc)"
