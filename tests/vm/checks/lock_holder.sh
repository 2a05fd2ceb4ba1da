# lock_holder: the flock a running tool holds on the card's real sysfs
# config: the kernel lists it in /proc/locks on that file's inode, a second
# process is refused with the holder's PID as the kernel names it, and once
# the holder is killed the lock is free again and no dead PID is named.
source "$(dirname "$0")/../lib.sh" "$@"
card 1

# The PID holding a FLOCK on the card's config, from /proc/locks.
config_holder() {
    local inode
    inode=$(stat -L -c %i "$CARD_DIR/config")
    awk -v inode="$inode" '$2 == "FLOCK" { split($6, id, ":"); if (id[3] == inode) print $5 }' /proc/locks
}

guest_check() {
    printf '1C0001A0\n000000FF\n' > /tmp/lock.frame
    cli -s "$CARD_AT" write /tmp/lock.frame --loops 600 --ms 5 > /dev/null 2> /tmp/lock.err &
    local loop=$!
    local holder= tries=0
    while [ -z "$holder" ] && [ $tries -lt 100 ]; do sleep 0.05; holder=$(config_holder); tries=$((tries + 1)); done
    cat /proc/locks
    [ -n "$holder" ] || { fail "no FLOCK on $(realpath "$CARD_DIR/config") in /proc/locks"; kill -KILL "$loop"; return; }
    expect_eq "the holder is the tool" "$(cat "/proc/$holder/comm")" mastertest-cli
    local out rc
    out=$(cli -s "$CARD_AT" status 2>&1); rc=$?
    echo "$out"
    expect_eq "the second process's exit" "$rc" 3
    expect_in "it names the holder's PID" "$out" "is in use by PID $holder (mastertest-cli)"
    kill -KILL "$holder"
    wait "$loop" 2>/dev/null
    out=$(cli -s "$CARD_AT" status 2>&1); rc=$?
    echo "$out"
    expect_eq "after the holder was killed the card opens" "$rc" 0
    expect_not_in "no dead PID is named" "$out" "PID $holder"
    expect_eq "no lock is left on the config" "$(config_holder)" ""
}

check_main "$@"
