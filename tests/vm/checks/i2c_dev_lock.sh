# i2c_dev_lock: mastertest-cli i2c-dev on a card of the guest's real sysfs
# holds the card's lock while it serves (another process is refused and
# told the holder), and SIGTERM ends it, giving the card back.
source "$(dirname "$0")/../lib.sh" "$@"
source "$VM_SOURCE/tests/vm/i2c-dev.sh"
card 1

# As cli runs the tool, but with the card IDs preloaded into the tool
# alone (a sanitizer build's library cannot be preloaded into timeout).
tool() {
    timeout -s KILL 30 env LD_PRELOAD="$VM_CARD_IDS" MASTERTEST_BENCH=sysfs "$VM_CLI" "$@"
}

guest_check() {
    modprobe_guest cuse || { fail "cuse could not be loaded"; return; }
    local out=/tmp/i2c-dev-lock.out err=/tmp/i2c-dev-lock.err i server
    # The server is the background process itself, so that SIGTERM reaches it.
    [ -f /tmp/vm-cards/env ] && source /tmp/vm-cards/env
    LD_PRELOAD=$VM_CARD_IDS MASTERTEST_BENCH=sysfs "$VM_CLI" -s "$CARD_AT" i2c-dev > "$out" 2> "$err" &
    server=$!
    for i in $(seq 100); do
        grep -q '^/dev/i2c-[0-9]*: master 1 of card' "$out" && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    expect_in "the card's master is served" "$(cat "$out" "$err")" ": master 1 of card $CARD_AT.0"
    local refused rc
    refused=$(tool -s "$CARD_AT" status 2>&1); rc=$?
    expect_eq "another process's exit" "$rc" 3
    expect_in "another process is told the holder" "$refused" "is in use by PID"
    kill -TERM "$server"
    wait "$server"
    expect_eq "SIGTERM ends the server" "$?" 0
    out=$(tool -s "$CARD_AT" status 2>&1); rc=$?
    expect_eq "the card is free again" "$rc" 0
}

check_main "$@"
