#!/bin/sh
# Runs every benchmark program in the build folder given as $1 (default: build).
# Extra arguments go to each program, e.g. --benchmark_min_time=0.1
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
found=0
for bench in "$build"/bench/*_bench; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
if [ "$found" = 0 ]; then
  echo "no *_bench programs in $build/bench; build them first (cmake --build $build)" >&2
  exit 1
fi
