# lib.sh: what the guest checks share. A check is a bash script
# checks/NAME.sh, run as "NAME.sh guest RUN" in the guest (exit 0 passed,
# 77 skipped, anything else failed; what it prints is its report) and, once
# the guest passed it, as "NAME.sh host RUN" on the host, where it may look
# at the card files. It sources this file and calls check_main.
set -uo pipefail
VM_RUN=$2
source "$VM_RUN/guest.env"
source "$VM_SOURCE/tests/vm/cards.sh"
failures=0

# card N: the card's guest function (CARD_FN, CARD_DIR), its position for
# -s (CARD_AT) and, on the host, its BAR files (CARD_BAR0, CARD_BAR2).
card() {
    local slot
    slot=$(printf '%02x' "$(card_slot "$1" 2)")
    CARD_FN=0000:00:$slot.0
    CARD_DIR=/sys/bus/pci/devices/$CARD_FN
    CARD_AT=00:$slot
    CARD_BAR0=$VM_RUN/cards/card$1-bar0
    CARD_BAR2=$VM_RUN/cards/card$1-bar2
}

# cli ARG...: mastertest-cli on the machine's sysfs, as a bench runs it.
cli() {
    [ -f /tmp/vm-cards/env ] && source /tmp/vm-cards/env
    MASTERTEST_BENCH=sysfs timeout -s KILL 30 env LD_PRELOAD="$VM_CARD_IDS" "$VM_CLI" "$@"
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# expect_in WHAT TEXT NEEDLE: TEXT contains NEEDLE.
expect_in() {
    if [[ "$2" == *"$3"* ]]; then pass "$1"; else fail "$1: \"$3\" not in: $2"; fi
}
expect_not_in() {
    if [[ "$2" != *"$3"* ]]; then pass "$1"; else fail "$1: \"$3\" found in: $2"; fi
}
expect_eq() {
    if [ "$2" = "$3" ]; then pass "$1 ($2)"; else fail "$1: \"$2\", not \"$3\""; fi
}

# word FILE OFFSET: the little-endian 32-bit word at OFFSET of FILE, as
# 8 hex digits.
word() { od -An -tx4 -j "$(($2))" -N4 "$1" | tr -d ' \n'; }

# wait_for_writes TRACE COUNT: waits (at most 20 s) until the call trace
# TRACE shows COUNT frame writes: a loop started in the background is then
# running, however slow the emulated CPU starts it.
wait_for_writes() {
    local tries=0 writes
    while [ $tries -lt 400 ]; do
        writes=$(grep -c 'EmitterFIFOWrite(' "$1" 2>/dev/null)
        [ "${writes:-0}" -ge "$2" ] && return 0
        sleep 0.05
        tries=$((tries + 1))
    done
    return 1
}

# cli_in_background NAME ARG...: `cli ARG...` started in the background,
# its output in /tmp/NAME.out and /tmp/NAME.err; the moment it ended is
# noted in /tmp/NAME.ended as soon as it ends, before the check sees it
# gone. BACKGROUND is its PID.
cli_in_background() {
    local name=$1
    shift
    (
        cli "$@" > "/tmp/$name.out" 2> "/tmp/$name.err"
        rc=$?
        echo "$EPOCHREALTIME" > "/tmp/$name.ended"
        exit $rc
    ) &
    BACKGROUND=$!
}

# wait_while_running PID TICKS: waits while PID runs, at most TICKS of 10 ms.
wait_while_running() {
    local waited=0
    while kill -0 "$1" 2>/dev/null && [ $waited -lt "$2" ]; do sleep 0.01; waited=$((waited + 1)); done
}

# ms_between A B: milliseconds between two of bash's $EPOCHREALTIME
# readings (no process started to read the time, so the emulated CPU's
# cost of a fork is not measured).
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }

# ms_until_ended NAME SINCE: milliseconds from SINCE to the end that
# cli_in_background NAME noted (to now when it noted none).
ms_until_ended() { ms_between "$2" "$(cat "/tmp/$1.ended" 2>/dev/null || echo "$EPOCHREALTIME")"; }

# modprobe_guest MODULE [PARAMETER=VALUE...]: loads MODULE of the guest's
# own kernel, with what it depends on first (modules.dep of the unpacked
# kernel package); the parameters go to MODULE. Loaded modules are skipped.
modprobe_guest() {
    local module=$1 path dep
    shift
    path=$(sed -n "s|^\(\([^:]*/\)\?$module\.ko\):.*|\1|p" "$VM_MODULES/modules.dep" | head -n 1)
    [ -n "$path" ] || path=$(sed -n "s|^\(\([^:]*/\)\?${module//-/_}\.ko\):.*|\1|p" "$VM_MODULES/modules.dep" | head -n 1)
    [ -n "$path" ] || { echo "modprobe_guest: no module $module in $VM_MODULES"; return 1; }
    for dep in $(sed -n "s|^$path: *||p" "$VM_MODULES/modules.dep" | tr ' ' '\n' | tac); do
        [ -d "/sys/module/$(basename "$dep" .ko | tr - _)" ] || busybox insmod "$VM_MODULES/$dep" || return 1
    done
    [ -d "/sys/module/$(basename "$path" .ko | tr - _)" ] || busybox insmod "$VM_MODULES/$path" "$@"
}

# check_main: runs the check's guest_check or host_check (a check without
# host_check has nothing to look at on the host) and ends with its verdict.
check_main() {
    case $1 in
    guest) guest_check ;;
    host) declare -F host_check >/dev/null && host_check ;;
    esac
    [ $failures -eq 0 ] || exit 1
    exit 0
}
