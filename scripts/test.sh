#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, builds the program
# as it is started (optimised) with the benchmark programs, builds the fuzz targets and
# runs each on its fixed inputs grown from its seeds, then runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
# The program as README's start command builds it: optimised, where the compiler warns
# about other things than in the test build. The benchmark programs are built in the
# same tree, so a change that breaks them fails here; nothing runs them.
"$root/scripts/build.sh" bench
# The fuzz targets rot unless they are built and run: a fault any of them finds in its
# fixed inputs (the same on every machine) fails the run. They go first, so the test
# summary closes the output.
"$root/scripts/build.sh" fuzz
"$root/scripts/fuzz.sh"
# The tests that print through CUPS do so on a print scheduler of their own, which ctest
# starts before them and stops after them (scripts/cups-test-scheduler.sh): the machine's
# printers and its CUPS settings are left as they are, and no root is needed.
export QT_QPA_PLATFORM=offscreen
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" "$@"
