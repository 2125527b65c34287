#!/usr/bin/env bash
# fuzz.sh [seconds]  -- runs every fuzz target of build/fuzz (scripts/build.sh fuzz) from
# the seeds its seed maker writes, for VELLORA_FUZZ_RUNS inputs (default 3000) from a fixed
# seed, or the given time each (default 20 seconds) if that ends first, up to
# VELLORA_JOBS of them at once (default: one a processor). Fails when any target finds a
# fault or cannot run; a target's log and the input that failed it are kept in
# build/fuzz/findings/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${1:-20}
runs=${VELLORA_FUZZ_RUNS:-3000}
jobs=${VELLORA_JOBS:-$(nproc)}
list=$build/fuzz-targets.txt
[ -f "$list" ] || { echo "fuzz.sh: no $list: run scripts/build.sh fuzz first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$build/findings"
# Leaks are looked for after each input; the application objects some targets make live
# to the end of the process, with what fontconfig holds.
export ASAN_OPTIONS=leak_check_at_exit=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

run() {
  local name=$1 out=$build/findings/$1
  mkdir -p "$out" "$work/$name/seeds" "$work/$name/corpus"
  if ! "$build/fuzz/fuzz_${name}_seeds" "$work/$name/seeds" >"$out/seeds.log" 2>&1; then
    echo "FAIL $name: its seeds could not be made"; cat "$out/seeds.log"; return 1
  fi
  # New inputs go to a corpus of this run; the seeds stay as they were made.
  # A fixed seed and number of inputs make the run the same on every machine: what
  # passed here passes in CI (a slower machine only stops earlier in the same sequence).
  if "$build/fuzz/fuzz_$name" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=30 -artifact_prefix="$out/" \
       "$work/$name/corpus" "$work/$name/seeds" >"$out/fuzz.log" 2>&1; then
    echo "ok   $name: $(grep -o 'Done [0-9]* runs' "$out/fuzz.log" | tail -1 | cut -d' ' -f2) inputs from seed 1 (at most ${seconds}s)"
    return 0
  fi
  echo "FAIL $name: the fault and the input that shows it are in $out"
  tail -n 40 "$out/fuzz.log"
  return 1
}

failed=0
pids=()
names=()
for name in $(cat "$list"); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  run "$name" >"$work/$name.result" 2>&1 &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$work/${names[$i]}.result"
done
exit $failed
