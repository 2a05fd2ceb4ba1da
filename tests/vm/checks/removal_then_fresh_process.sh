# removal_then_fresh_process: after removal_mid_loop removed card 2, a new
# process finds no card there and says so (never "not available on this
# backend"), and the kernel's files of the card answer as a removed
# device's do.
source "$(dirname "$0")/../lib.sh" "$@"
card 2

guest_check() {
    [ -e "$CARD_DIR" ] && { fail "removal_mid_loop left the card in place: nothing to check"; return; }
    local out rc
    out=$(cli -s "$CARD_AT" status 2>&1); rc=$?
    echo "$out"
    expect_eq "status's exit" "$rc" 3
    expect_in "the message names the card's position" "$out" "$CARD_AT"
    expect_not_in "not the backend's refusal" "$out" "not available on this backend"
    if [[ "$out" == *"gone"* || "$out" == *"no card there"* ]]; then pass "it says the card is not there"
    else fail "it does not say the card is gone: $out"; fi
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    [ "$rc" -ne 0 ] && pass "probe does not pass ($rc)" || fail "probe passed on a removed card"
}

check_main "$@"
