#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, up to four at once.
#   fuzz/run.sh [seconds per target, default 60] [build directory, default build-fuzz]
# Build first: CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGLMR_FUZZ=ON -DGLMR_TESTS=OFF
# Corpora and crash inputs stay in the build directory (corpus/<target>, artifacts/<target>).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
ninja -C "$build" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local name=$1 corpus="$build/corpus/$1" artifacts="$build/artifacts/$1/" dict=()
  mkdir -p "$corpus" "$artifacts"
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  if "$build/${name}_fuzz" "$corpus" "fuzz/seeds/$name" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$artifacts" -print_final_stats=1 >"$build/$name.log" 2>&1; then
    echo "$name: ok, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.log" | grep -o '[0-9]*$') runs"
  else
    echo "$name: FAILED, see $build/$name.log and $artifacts"
    return 1
  fi
}

status=0
pids=()
for source in fuzz/*_fuzz.cc; do
  name=$(basename "$source" _fuzz.cc)
  run_one "$name" & pids+=($!)
  if ((${#pids[@]} == 4)); then wait "${pids[0]}" || status=1; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
