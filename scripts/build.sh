#!/usr/bin/env bash
# build.sh [release|test|bench|fuzz]  -- configures and builds into build/<kind>.
# VELLORA_JOBS sets how many compiles run at once (default: one a processor).
set -euo pipefail
kind=${1:-release}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VELLORA_JOBS:-$(nproc)}
targets=()
# Debug information is line tables only (-g1): enough for the sanitizers' and a
# profiler's file and line, at a fraction of the compile and link time of -g.
debug=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
case "$kind" in
  release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_TESTS=OFF) ;;
  test)    opts=(-DCMAKE_BUILD_TYPE=Debug -DVELLORA_SANITIZE=ON -DVELLORA_TESTS=ON) ;;
  # The program built as release builds it, so the benchmarks measure what is started,
  # with the benchmark programs beside it.
  bench)   opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_TESTS=OFF -DVELLORA_BENCH=ON) ;;
  fuzz)    opts=(-DCMAKE_BUILD_TYPE=Debug -DVELLORA_TESTS=OFF -DVELLORA_FUZZ=ON
                 -DCMAKE_CXX_COMPILER=clang++)
           targets=(--target fuzz) ;; # the fuzz targets and their seed makers, not the program
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${opts[@]}" "${debug[@]}" >/dev/null
# Ninja reruns a library's moc step only for the headers it saw last time, so a header
# added since (a new file after an update) would get no moc code and the link fails.
# A library's moc settings file changes when its file list does: then its stamp goes.
find "$root/build/$kind" -path '*_autogen.dir/AutogenInfo.json' | while read -r info; do
  target=$(basename "$(dirname "$info")" .dir)
  stamp="$(dirname "$(dirname "$(dirname "$info")")")/$target/timestamp"
  if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then rm -f "$stamp"; fi
done
cmake --build "$root/build/$kind" -j "$jobs" "${targets[@]}"
