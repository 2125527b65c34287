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
programs = []
for test in json.loads(listing.stdout)["tests"]:
    if pattern and not re.search(pattern, test["name"]):
        continue
    env = dict(os.environ)
    for p in test.get("properties", []):
        if p["name"] == "ENVIRONMENT":
            env.update(v.split("=", 1) for v in p["value"])
    programs.append((test["name"], test["command"], env))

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

results = []
with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
    for done in pool.map(lambda p: run_program(*p), programs):
        results.extend(done)
failures = [r for r in results if not r[2]]
for name, f, _, output in failures:
    print(f"---- FAIL {name} {f}")
    print("\n".join(output.splitlines()[-30:]))
for name, f, _, _ in failures:
    print(f"FAIL {name} {f}")
print(f"{len(results) - len(failures)} of {len(results)} test functions pass when run alone")
sys.exit(1 if failures else 0)
EOF
