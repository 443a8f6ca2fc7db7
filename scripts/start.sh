#!/usr/bin/env bash
# Builds both programs and starts Brenvik, the file encryption program.
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "error: scripts/start.sh failed at: $BASH_COMMAND" >&2' ERR
scripts/deps.sh build
# The test suites are left out: they need packages the programs do not.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF
cmake --build build -j "$(nproc)"
exec build/fileapp/Brenvik "$@"
