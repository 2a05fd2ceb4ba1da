# probe_real_mapping: probe passes on a card whose BARs are the kernel's
# real sysfs resource files, and the words the tool writes through that
# mapping land in the host's files at the register map's offsets.
source "$(dirname "$0")/../lib.sh" "$@"
card 1

guest_check() {
    local out rc
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    expect_eq "probe's exit" "$rc" 0
    expect_not_in "no step fails" "$out" "fail "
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
}

check_main "$@"
