#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them: every cipher, hash and
# text format of ours beside Crypto++ and OpenSSL, the two-stage file run and
# Ostrel's text coding in its window. The build is the one scripts/start.sh
# makes (same build type and flags), with the benchmarks added.
# Every row runs once per pass, ours and the peers' one right after the
# other, ours first in odd passes and last in even ones; the report gives the
# median of the per-pass ratios with their spread and writes docs/bench.svg.
#   scripts/bench.sh                       everything, 5 passes
#   REPS=3 FILTER='cipher/Blowfish' scripts/bench.sh
#   BASELINE=762d86c scripts/bench.sh      adds the folder runs of that commit
#                                          (its file program's folder-run
#                                          helper, built the same way) beside ours,
#                                          and runs that commit's own cipher, hash
#                                          and text rows in every pass beside ours
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "error: scripts/bench.sh failed at: $BASH_COMMAND" >&2' ERR
scripts/deps.sh bench
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BENCH=ON -DVX_TESTS=OFF -DVX_GUI=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ -n "${BASELINE:-}" ]; then
  base_src="$BUILD_DIR/baseline-src"
  rm -rf "$base_src"
  git worktree prune
  git worktree add --detach "$base_src" "$BASELINE" >/dev/null
  cmake -S "$base_src" -B "$BUILD_DIR/baseline" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_GUI=OFF -DVX_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR/baseline" -j "$(nproc)" --target brenvik_killrun vx_bench >/dev/null
  export VX_BENCH_BASELINE="$PWD/$BUILD_DIR/baseline/tests/brenvik/brenvik_killrun"
  base_bench="$BUILD_DIR/baseline/bench/vx_bench"
  git worktree remove --force "$base_src"
fi
# The files the runs code are made once for all passes.
export VX_BENCH_DATA="$PWD/$BUILD_DIR/bench-data"
trap 'rm -rf "$VX_BENCH_DATA"' EXIT
REPS=${REPS:-5}
rm -f "$BUILD_DIR"/bench-pass-*.json "$BUILD_DIR"/bench-now-*.json "$BUILD_DIR"/bench-base-*.json
# One pass of a vx_bench: PROGRAM FILTER OUT.
run_pass() {
  "$1" --benchmark_filter="$2" --benchmark_min_time="${MIN_TIME:-0.1}" \
    --benchmark_out="$3" --benchmark_out_format=json >/dev/null
}
for ((i = 1; i <= REPS; i++)); do
  if ((i % 2 == 0)); then export VX_BENCH_THEIRS_FIRST=1; else unset VX_BENCH_THEIRS_FIRST; fi
  echo "pass $i of $REPS, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  run_pass "$BUILD_DIR/bench/vx_bench" "${FILTER:-.}" "$BUILD_DIR/bench-pass-$i.json"
  # Our library rows once more, right beside the baseline's (its folder runs
  # come in through ours): the same rows in the same order in two processes,
  # the baseline's first in even passes.
  if [ -n "${base_bench:-}" ]; then
    pair=("$BUILD_DIR/bench/vx_bench" "$BUILD_DIR/bench-now-$i.json" "$base_bench" "$BUILD_DIR/bench-base-$i.json")
    if ((i % 2 == 0)); then pair=("${pair[@]:2:2}" "${pair[@]:0:2}"); fi
    run_pass "${pair[0]}" "${FILTER:-/ours$}" "${pair[1]}"
    run_pass "${pair[2]}" "${FILTER:-/ours$}" "${pair[3]}"
  fi
done
python3 scripts/bench_report.py "${CHART:-docs/bench.svg}" "$BUILD_DIR"/bench-pass-*.json \
  $(ls "$BUILD_DIR"/bench-now-*.json "$BUILD_DIR"/bench-base-*.json 2>/dev/null)
