# boot: lockdown
# lockdown_probe: booted with lockdown=integrity, the kernel refuses to map
# a PCI resource file (EPERM, to root too); probe names lockdown as the
# reason and the tool's refusal names it too.
source "$(dirname "$0")/../lib.sh" "$@"
card 1

guest_check() {
    local out rc
    echo "lockdown: $(cat /sys/kernel/security/lockdown)"
    expect_in "the kernel is in lockdown" "$(cat /sys/kernel/security/lockdown)" "[integrity]"
    out=$(/usr/bin/python3 -c '
import mmap, os, sys
fd = os.open(sys.argv[1], os.O_RDWR)
try:
    mmap.mmap(fd, 8192)
    print("mapped")
except OSError as error:
    print(os.strerror(error.errno))' "$CARD_DIR/resource2" 2>&1)
    expect_eq "mmap of resource2" "$out" "Operation not permitted"
    out=$(cli -s "$CARD_AT" probe 2>&1); rc=$?
    echo "$out"
    expect_in "probe fails on lockdown" "$(grep '^fail  lockdown' <<< "$out")" "integrity"
    [ "$rc" -ne 0 ] && pass "probe does not pass ($rc)" || fail "probe passed in lockdown"
    out=$(cli -s "$CARD_AT" status 2>&1); rc=$?
    echo "$out"
    expect_eq "status's exit" "$rc" 3
    expect_in "the refusal names lockdown" "$out" "lockdown"
    expect_not_in "the call answers the open's refusal, not the backend's" "$out" "not available on this backend"
}

check_main "$@"
