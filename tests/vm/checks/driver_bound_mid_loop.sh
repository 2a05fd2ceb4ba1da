# driver_bound_mid_loop: a kernel driver that binds to the card while a
# write loop holds it (driver_override, then drivers_probe, as a module
# load or a new_id write would) ends the loop within 1 s with a message
# naming the driver; the loop never goes on writing under the driver.
source "$(dirname "$0")/../lib.sh" "$@"
card 3

guest_check() {
    modprobe_guest uio_pci_generic || { fail "uio_pci_generic could not be loaded"; return; }
    printf '1C0001A0\n000000FF\n' > /tmp/bound.frame
    export MASTERTEST_TRACE=/tmp/bound.trace
    cli_in_background bound -s "$CARD_AT" write /tmp/bound.frame --loops 1500 --ms 4
    local loop=$BACKGROUND
    wait_for_writes "$MASTERTEST_TRACE" 50 || { fail "the loop did not start: $(cat /tmp/bound.err)"; return; }
    kill -0 "$loop" 2>/dev/null || { fail "the loop ended before the driver bound: $(cat /tmp/bound.err)"; return; }
    echo uio_pci_generic > "$CARD_DIR/driver_override"
    echo "$CARD_FN" > /sys/bus/pci/drivers_probe
    local bound=$EPOCHREALTIME
    echo "driver link: $(readlink "$CARD_DIR/driver")"
    wait_while_running "$loop" 300
    wait "$loop"
    local rc=$? took
    took=$(ms_until_ended bound "$bound")
    echo "loop's stdout: $(cat /tmp/bound.out)"
    echo "loop's stderr: $(cat /tmp/bound.err)"
    echo "the loop ended $took ms after the driver bound"
    [ "$took" -lt 1000 ] && pass "the loop ended within 1 s" || fail "the loop ended $took ms after the driver bound"
    [ "$rc" -ne 0 ] && pass "the loop's exit is a failure ($rc)" || fail "the loop exited 0 under a driver"
    expect_in "the message names the driver" "$(cat /tmp/bound.err)" '"uio_pci_generic"'
    expect_in "the loop had opened the card before" "$(cat /tmp/bound.err)" "after it was opened"
    echo "$CARD_FN" > /sys/bus/pci/drivers/uio_pci_generic/unbind
    echo > "$CARD_DIR/driver_override"
    expect_eq "driver_override cleared again" "$(cat "$CARD_DIR/driver_override")" "(null)"
}

check_main "$@"
