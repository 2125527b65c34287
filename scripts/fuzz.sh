#!/usr/bin/env bash
# fuzz.sh [seconds]  -- runs every fuzz target of build/fuzz (scripts/build.sh fuzz) from
# the seeds its seed maker writes, up to VELLORA_JOBS of them at once (default: one a
# processor). Without seconds (CI), each target runs the same inputs on every machine:
# VELLORA_FUZZ_RUNS of them (default 3000; hive 1500) from a fixed seed, stopping early
# only at 60 seconds (and saying so). Given seconds, each target fuzzes that long from a seed of its own choosing
# (the log names it). Fails when any target finds a fault or cannot run; a target's log
# and the input that failed it are kept in build/fuzz/findings/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
if [ $# -gt 0 ]; then
  [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: seconds must be a whole number above 0, not '$1'" >&2; exit 2; }
  # As long as asked: no cap on the inputs, and a new sequence of them each time.
  limits=(-max_total_time="$1")
  how="asked for ${1}s"
else
  # A fixed seed and number of inputs make the run the same on every machine: what
  # passed here passes in CI. The time cap is only a net for a machine far slower than
  # ours: with every target running at once on 8 processors the slowest take about 25 s
  # for their inputs, and a cap near that stopped some of them at different points on
  # different machines. A target the cap stops says how far it came.
  runs=${VELLORA_FUZZ_RUNS:-3000}
  limits=(-seed=1 -runs="$runs" -max_total_time=60)
  # A hive input is a whole database, read and checked key by key, restored and saved
  # again, several times the work of another target's input: it runs the first 1500.
  hive_limits=(-seed=1 -runs="${VELLORA_FUZZ_RUNS:-1500}" -max_total_time=60)
  how="at most 60s"
fi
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
  local started=$SECONDS
  local own=("${limits[@]}")
  if [ "$name" = hive ] && [ -n "${hive_limits+set}" ]; then own=("${hive_limits[@]}"); fi
  if "$build/fuzz/fuzz_$name" "${own[@]}" -timeout=30 -artifact_prefix="$out/" \
       "$work/$name/corpus" "$work/$name/seeds" >"$out/fuzz.log" 2>&1; then
    local done seed
    done=$(grep -o 'Done [0-9]* runs' "$out/fuzz.log" | tail -1 | cut -d' ' -f2)
    seed=$(grep -o 'Seed: [0-9]*' "$out/fuzz.log" | head -1 | cut -d' ' -f2)
    local wanted=${runs:-0}
    if [ "$name" = hive ] && [ -n "${hive_limits+set}" ]; then wanted=${VELLORA_FUZZ_RUNS:-1500}; fi
    local note=""
    if [ "$wanted" -gt 0 ] && [ "${done:-0}" -lt "$wanted" ]; then
      note=", stopped by the time cap before its $wanted fixed inputs: another machine may run fewer or more"
    fi
    echo "ok   $name: $done inputs from seed $seed in $((SECONDS - started))s ($how$note)"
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
