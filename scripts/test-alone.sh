#!/usr/bin/env bash
# test-alone.sh [build-dir] [ctest -R pattern]  -- runs every test function of every test
# program on its own (`<test> <function>`), in the environment ctest gives it, and lists
# the ones that fail. A test function must not rely on what an earlier one left behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
exec /usr/bin/python3 - "$build" "${2:-}" <<'EOF'
import concurrent.futures, json, os, re, subprocess, sys

build, pattern = sys.argv[1], sys.argv[2]
listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)

def as_list(value):
    return value if isinstance(value, list) else [value]

# The tests that set up or clean up what others need (ctest's fixtures: the tests' own
# print scheduler) are no test programs: they run before and after the programs that
# need them, as ctest runs them.
programs, setups, cleanups, needed = [], {}, {}, set()
for test in json.loads(listing.stdout)["tests"]:
    env = dict(os.environ)
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    env.update(v.split("=", 1) for v in as_list(properties.get("ENVIRONMENT", [])))
    entry = (test["name"], test.get("command"), env)
    if "FIXTURES_SETUP" in properties or "FIXTURES_CLEANUP" in properties:
        for f in as_list(properties.get("FIXTURES_SETUP", [])):
            setups.setdefault(f, []).append(entry)
        for f in as_list(properties.get("FIXTURES_CLEANUP", [])):
            cleanups.setdefault(f, []).append(entry)
        continue
    if pattern and not re.search(pattern, test["name"]):
        continue
    programs.append(entry)
    needed.update(as_list(properties.get("FIXTURES_REQUIRED", [])))

# Runs the fixture's tests; the ones that fail, with what they said.
def run_fixture(tests):
    failed = []
    for name, command, env in tests:
        run = subprocess.run(command, cwd=build, env=env, capture_output=True, text=True)
        if run.returncode != 0:
            failed.append((name, "", False, run.stdout + run.stderr))
    return failed

# Programs run side by side; the functions of one program one after another, as ctest
# never runs one program twice at once.
def run_program(name, command, env):
    listed = subprocess.run(command + ["-functions"], cwd=build, env=env, capture_output=True, text=True)
    functions = [l[:-2] for l in listed.stdout.splitlines() if l.endswith("()")]
    results = []
    for f in functions:
        if f in ("initTestCase", "cleanupTestCase", "init", "cleanup"):
            continue
        try:
            run = subprocess.run(command + [f], cwd=build, env=env, capture_output=True, text=True, timeout=600)
            ok, output = run.returncode == 0, run.stdout + run.stderr
        except subprocess.TimeoutExpired:
            ok, output = False, "timed out"
        results.append((name, f, ok, output))
    if not functions:
        results.append((name, "-functions", False, listed.stdout + listed.stderr))
    return results

results, fixtures = [], []
try:
    fixtures = [r for f in sorted(needed) for r in run_fixture(setups.get(f, []))]
    if not fixtures:
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            for done in pool.map(lambda p: run_program(*p), programs):
                results.extend(done)
finally:
    fixtures += [r for f in sorted(needed) for r in run_fixture(cleanups.get(f, []))]
failures = fixtures + [r for r in results if not r[2]]
for name, f, _, output in failures:
    print(f"---- FAIL {name} {f}")
    print("\n".join(output.splitlines()[-30:]))
for name, f, _, _ in failures:
    print(f"FAIL {name} {f}")
print(f"{len(results) - len(failures) + len(fixtures)} of {len(results)} test functions pass when run alone")
sys.exit(1 if failures else 0)
EOF
