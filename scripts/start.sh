#!/usr/bin/env bash
# Builds everything and starts Brenvik, the file encryption program.
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "error: scripts/start.sh failed at: $BASH_COMMAND" >&2' ERR
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ -x build/fileapp/Brenvik ]; then
  exec build/fileapp/Brenvik "$@"
fi
echo "Built everything; no program exists yet."
