# checks.sh: the checks of the shell tests (tests/packaging, tests/scripts).
# Sourced after WORK is set to the test's scratch folder.
#   check WHAT COMMAND [ARG...]   runs COMMAND, prints "ok: WHAT" or
#                                 "FAILED: WHAT" and COMMAND's output
#   checks_summary                prints "N passed, N failed"; fails if any did
PASSED=0
FAILED=0

check() {
    local what=$1
    shift
    if "$@" >"$WORK/check.log" 2>&1; then
        PASSED=$((PASSED + 1))
        echo "ok: $what"
    else
        FAILED=$((FAILED + 1))
        echo "FAILED: $what"
        sed 's/^/    /' "$WORK/check.log"
    fi
}

checks_summary() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
}
