# driver_link: a kernel driver bound to the card the way the kernel binds
# one (driver_override, then drivers_probe), with the `driver` link and
# `driver_override` as the kernel lays them out: probe fails naming the
# driver, the tool refuses the card; after unbinding and driver_override
# "none", the kernel binds nothing to it and the card opens again.
source "$(dirname "$0")/../lib.sh" "$@"
card 3

guest_check() {
    local out rc
    modprobe_guest uio_pci_generic || { fail "uio_pci_generic could not be loaded"; return; }
    expect_eq "driver_override before" "$(cat "$CARD_DIR/driver_override")" "(null)"
    echo uio_pci_generic > "$CARD_DIR/driver_override"
    echo "$CARD_FN" > /sys/bus/pci/drivers_probe
    echo "driver link: $(readlink "$CARD_DIR/driver")"
    expect_in "the kernel bound the driver" "$(readlink "$CARD_DIR/driver")" "/drivers/uio_pci_generic"
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    expect_in "probe names the driver" "$(grep '^fail  driver' <<< "$out")" '"uio_pci_generic" is bound'
    out=$(cli -s "$CARD_AT" status 2>&1); rc=$?
    echo "$out"
    expect_eq "status is refused" "$rc" 3
    expect_in "the refusal names the driver" "$out" '"uio_pci_generic"'
    echo "$CARD_FN" > /sys/bus/pci/drivers/uio_pci_generic/unbind
    echo none > "$CARD_DIR/driver_override"
    echo "$CARD_FN" > /sys/bus/pci/drivers_probe
    if echo "$CARD_FN" > /sys/bus/pci/drivers/uio_pci_generic/bind 2>/dev/null; then
        fail "the driver bound although driver_override is none"
    else
        pass "driver_override none refuses an explicit bind"
    fi
    [ -e "$CARD_DIR/driver" ] && fail "a driver is bound: $(readlink "$CARD_DIR/driver")" || pass "no driver link"
    expect_eq "driver_override after" "$(cat "$CARD_DIR/driver_override")" none
    out=$(cli -s "$CARD_AT" status 2>&1); rc=$?
    echo "$out"
    expect_eq "the card opens again" "$rc" 0
}

check_main "$@"
