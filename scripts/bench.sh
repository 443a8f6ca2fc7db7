#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them: every cipher, hash and
# text format of ours beside Crypto++ and OpenSSL, and the two-stage file run.
# Prints the medians with ours/theirs and writes docs/bench.svg.
#   scripts/bench.sh                       everything, 5 repetitions
#   REPS=3 FILTER='cipher/Blowfish' scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "error: scripts/bench.sh failed at: $BASH_COMMAND" >&2' ERR
scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BENCH=ON -DVX_TESTS=OFF -DVX_GUI=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
OUT="$BUILD_DIR/bench-results.json"
"$BUILD_DIR/bench/vx_bench" \
  --benchmark_filter="${FILTER:-.}" \
  --benchmark_repetitions="${REPS:-5}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time="${MIN_TIME:-0.1}" \
  --benchmark_out="$OUT" --benchmark_out_format=json >/dev/null
python3 scripts/bench_report.py "$OUT" "${CHART:-docs/bench.svg}"
