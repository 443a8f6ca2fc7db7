#!/usr/bin/env bash
# Builds everything and starts Brenvik, the file encryption program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
if [ -x build/fileapp/Brenvik ]; then
  exec build/fileapp/Brenvik "$@"
fi
echo "Built the library; no program exists yet."
