#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised build, the AddressSanitizer +
# UndefinedBehaviorSanitizer build, and a short run of every fuzz target. Every step runs even
# when an earlier one failed (a build step's tests are left out); the last line sums up the
# whole run, and the script exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")"

summary=()
failed=0

# run_step NAME COMMAND...: runs one step and records how it ended.
run_step() {
    local name="$1"
    shift
    echo "==> $name"
    if "$@"; then
        summary+=("$name ok")
        return 0
    fi
    summary+=("$name FAILED")
    failed=1
    return 1
}

# run_tests PRESET: ctest for one build; the tests that were skipped are listed by name with
# their reason (GoogleTest reports, one XML file per test program).
run_tests() {
    local preset="$1"
    local reports="build/$preset/test-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    echo "==> $preset tests"
    local status=0
    GTEST_OUTPUT="xml:$PWD/$reports/" ctest --preset "$preset" || status=$?
    local skipped
    skipped=$(skipped_tests "$reports")
    local note=""
    if [ -n "$skipped" ]; then
        echo "Skipped in the $preset build:"
        echo "$skipped" | sed 's/^/  /'
        note=" ($(echo "$skipped" | wc -l) skipped)"
    fi
    if [ "$status" -eq 0 ]; then
        summary+=("$preset tests ok$note")
    else
        summary+=("$preset tests FAILED$note")
        failed=1
    fi
}

# skipped_tests FOLDER: "Suite.Test: reason" for every skipped test in the XML reports.
skipped_tests() {
    local report
    for report in "$1"/*.xml; do
        [ -e "$report" ] || continue
        awk '
            /<testcase / && /result="skipped"/ {
                match($0, / name="[^"]*"/); name = substr($0, RSTART + 7, RLENGTH - 8)
                match($0, / classname="[^"]*"/); suite = substr($0, RSTART + 12, RLENGTH - 13)
                waiting = 1; next
            }
            waiting && /<skipped message="/ {
                match($0, /message="[^"]*"/); reason = substr($0, RSTART + 9, RLENGTH - 10)
                sub(/^[^&]*&#x0A;/, "", reason); gsub(/&#x0A;/, " ", reason)
                print suite "." name ": " reason; waiting = 0
            }
        ' "$report"
    done
}

# build_and_test PRESET: configure, build, and test when the build succeeded.
build_and_test() {
    local preset="$1"
    if run_step "$preset build" sh -c "cmake --preset $preset >/dev/null && cmake --build --preset $preset"; then
        run_tests "$preset"
    fi
}

run_step "setup" tools/setup.sh || { echo "test.sh: FAILED: setup FAILED"; exit 1; }
build_and_test default
build_and_test asan
if [ -x fuzz/run.sh ]; then
    run_step "fuzz targets (${TARVELO_FUZZ_SECONDS:-10} s each)" fuzz/run.sh "${TARVELO_FUZZ_SECONDS:-10}"
fi

result=$([ "$failed" -eq 0 ] && echo PASSED || echo FAILED)
(IFS=','; echo "test.sh: $result:${summary[*]/#/ }")
exit "$failed"
