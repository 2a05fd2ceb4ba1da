# probe_real_mapping: probe passes on a card whose BARs are the kernel's
# real sysfs resource files and writes nothing, neither to the BARs nor to
# config; the words the tool writes through that mapping land in the host's
# files at the register map's offsets.
source "$(dirname "$0")/../lib.sh" "$@"
card 1

guest_check() {
    local out rc
    # The PCI interrupt enable (INTCSR bit 6) set, as a card may come up:
    # an open clears it, probe only says so.
    printf '\x40\0\0\0' | dd of="$CARD_BAR0" bs=1 seek=$((0x4C)) conv=notrunc status=none
    cp "$CARD_BAR0" /tmp/probe.bar0 && cp "$CARD_BAR2" /tmp/probe.bar2
    od -An -tx1 "$CARD_DIR/config" > /tmp/probe.config
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    expect_eq "probe's exit" "$rc" 0
    expect_not_in "no step fails" "$out" "fail "
    cmp -s "$CARD_BAR0" /tmp/probe.bar0 && pass "probe wrote nothing to BAR0" || fail "probe changed BAR0"
    cmp -s "$CARD_BAR2" /tmp/probe.bar2 && pass "probe wrote nothing to BAR2" || fail "probe changed BAR2"
    od -An -tx1 "$CARD_DIR/config" | cmp -s - /tmp/probe.config && pass "config is as it was" ||
        fail "probe changed config"
    out=$(printf '1C0001A0\n000000FF\n' | cli -s "$CARD_AT" write - --loops 3 --ms 1 2>&1); rc=$?
    echo "$out"
    expect_eq "write's exit" "$rc" 0
    out=$(cli -s "$CARD_AT" -m 2 ctrl 5C 2>&1); rc=$?
    echo "$out"
    expect_eq "ctrl's exit" "$rc" 0
}

host_check() {
    # Plain memory keeps the last word stored at each port. (0x5C sets
    # neither HOLD nor LOOPBACK, which a later open would clear or report.)
    expect_eq "master 1's emitter port holds the frame's last word" "$(word "$CARD_BAR2" 0x000)" 000000ff
    expect_eq "master 1's CONTROL is restored after the held frame" "$(word "$CARD_BAR2" 0x204)" 00000000
    expect_eq "master 2's CONTROL holds what ctrl wrote" "$(word "$CARD_BAR2" 0xA04)" 0000005c
    expect_eq "BAR0's LAS0RR is left as the EEPROM set it" "$(word "$CARD_BAR0" 0x00)" 0fffe000
    expect_eq "the open cleared the PCI interrupt enable" "$(word "$CARD_BAR0" 0x4C)" 00000000
}

check_main "$@"
