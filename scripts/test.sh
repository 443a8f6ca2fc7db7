#!/usr/bin/env bash
# Builds everything and runs the whole test suite; exits non-zero on any failure.
#   scripts/test.sh            the build users get (Release with debug info) in build/
#   BUILD_DIR=... EXTRA_CMAKE_ARGS=... scripts/test.sh   for other builds
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "error: scripts/test.sh failed at: $BASH_COMMAND" >&2' ERR
scripts/deps.sh test
BUILD_DIR=${BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=ON ${EXTRA_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --no-tests=error
