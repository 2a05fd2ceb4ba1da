# runtime_pm: the kernel's runtime power management of the card function
# (power/control, power/runtime_status) as probe reports it: "on" passes,
# "auto" is warned about, since a driverless function may then be put in
# D3hot, where its registers read all ones.
source "$(dirname "$0")/../lib.sh" "$@"
card 1

guest_check() {
    local power=$CARD_DIR/power out rc
    echo "power/control: $(cat "$power/control"), power/runtime_status: $(cat "$power/runtime_status")"
    expect_eq "the kernel's default for a PCI function" "$(cat "$power/control")" on
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    expect_in "probe reports power/control" "$out" "power/control"
    expect_not_in "no warning with control on" "$(grep '^warn' <<< "$out")" "power/control"
    echo auto > "$power/control"
    sleep 1
    echo "with auto: power/runtime_status: $(cat "$power/runtime_status"), power_state: $(cat "$CARD_DIR/power_state" 2>/dev/null)"
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    local warned
    warned=$(grep -A1 '^warn' <<< "$out")
    expect_in "probe warns about power/control auto" "$warned" "auto"
    expect_in "probe names the runtime status" "$out" "runtime_status"
    # A driverless function stays in D0 here: its registers still answer.
    expect_in "master 1's registers are read" "$out" "pass  m1 "
    expect_not_in "no register reads all ones" "$(grep '^pass  m[1-4] ' <<< "$out")" "FFFFFFFF"
    echo on > "$power/control"
    expect_eq "control is back on" "$(cat "$power/control")" on
}

check_main "$@"
