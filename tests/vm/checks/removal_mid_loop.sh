# removal_mid_loop: the kernel removes the card (echo 1 > .../remove) while
# `write --loops 1500 --ms 4` runs. The removal revokes neither the mapping
# nor raises SIGBUS, so only the driver's own look stops the loop: it must
# end within a few periods (under 1 s) with CARD_GONE, one message and exit
# 3, and at most the frame in flight may reach the card's file afterwards.
source "$(dirname "$0")/../lib.sh" "$@"
card 2
trace=/tmp/removal.trace

guest_check() {
    export MASTERTEST_TRACE=$trace MASTERTEST_TRACE_REGISTERS=1
    printf '1C0001A0\n000000FF\n' > /tmp/removal.frame
    cli_in_background removal -s "$CARD_AT" write /tmp/removal.frame --loops 1500 --ms 4
    local loop=$BACKGROUND
    wait_for_writes "$trace" 150 || { fail "the loop did not start: $(cat /tmp/removal.err)"; return; }
    kill -0 "$loop" 2>/dev/null || { fail "the loop ended before the removal: $(cat /tmp/removal.err)"; return; }
    echo "# removal begins" >> "$trace"
    local removed
    echo 1 > "$CARD_DIR/remove"
    removed=$EPOCHREALTIME
    echo "# removal done" >> "$trace"
    # From here on no store may reach the file: its FIFO port is cleared
    # through the host's share and looked at again from the host.
    printf '\0\0\0\0' | dd of="$CARD_BAR2" bs=4 seek=0 count=1 conv=notrunc status=none
    echo "# port cleared" >> "$trace"
    wait_while_running "$loop" 500
    if kill -0 "$loop" 2>/dev/null; then
        fail "the loop still ran 5 s after the removal"
        kill -KILL "$loop" 2>/dev/null
    fi
    wait "$loop"
    local rc=$? took
    took=$(ms_until_ended removal "$removed")
    local err
    err=$(cat /tmp/removal.err)
    echo "loop's stdout: $(cat /tmp/removal.out)"
    echo "loop's stderr: $err"
    echo "the loop ended $took ms after the removal"
    expect_eq "the loop's exit" "$rc" 3
    [ "$took" -lt 1000 ] && pass "the loop ended within 1 s of the removal" ||
        fail "the loop ended $took ms after the removal, not within 1 s"
    expect_in "the loop says CARD_GONE" "$err" "CARD_GONE"
    expect_in "the message names the card" "$err" "$CARD_AT"
    # One message: the card's notice, with at most the failed call's line.
    local lines
    lines=$(grep -c . /tmp/removal.err)
    [ "$lines" -ge 1 ] && [ "$lines" -le 2 ] && [ "$(sort /tmp/removal.err | uniq -d)" = "" ] &&
        pass "one message ($lines lines)" || fail "not one message: $lines lines"
    local writes after
    writes=$(grep -c 'EmitterFIFOWrite(' "$trace")
    after=$(sed -n '/^# removal done$/,$p' "$trace" | grep -c 'W32 bar2+0x0000')
    echo "frame writes traced: $writes; emitter port stores traced after the removal: $after"
    [ "$writes" -gt 100 ] && pass "the loop ran before the removal ($writes writes)" ||
        fail "only $writes frame writes before the removal"
    [ "$after" -le 2 ] && pass "at most the frame in flight was stored after the removal" ||
        fail "$after emitter port stores after the removal (a frame is 2 words)"
}

host_check() {
    expect_eq "no store reached the card's file after the removal" "$(word "$CARD_BAR2" 0x000)" 00000000
}

check_main "$@"
