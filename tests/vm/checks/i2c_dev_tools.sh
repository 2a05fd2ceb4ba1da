# i2c_dev_tools: Debian's i2c-tools on mastertest-cli i2c-dev print what
# they print on the kernel's i2c-stub holding the same bytes: i2cdetect's
# grid (and i2c-scan's), i2cdump in b, w, i and c modes on a 24c02 and an
# LM75, i2cset and i2cget of a byte and a word, a missing device's error;
# i2ctransfer's write then read back and its NACK (i2c-stub has no plain
# I2C transfers, so these are held to what i2ctransfer prints); the node's
# number and rights, a taken number refused, SIGTERM removing the device.
source "$(dirname "$0")/../lib.sh" "$@"
source "$VM_SOURCE/tests/vm/i2c-dev.sh"

# The first number no adapter and no node uses, as the server picks it.
first_free_bus() {
    local n=0
    while [ -e "/sys/class/i2c-adapter/i2c-$n" ] || [ -e "/dev/i2c-$n" ] || [ -e "/sys/class/cuse/i2c-$n" ]; do
        n=$((n + 1))
    done
    echo "$n"
}

# The LM75's registers as i2c-stub's words: word r is register r mod 4 as
# an SMBus word read from our device gives it (most significant byte first
# on the wire, so in the low byte).
load_stub_lm75() {
    "$PY" -c '
import sys
from smbus import SMBus
ours, stub = SMBus(int(sys.argv[1])), SMBus(int(sys.argv[2]))
for r in range(256):
    stub.write_word_data(0x48, r, ours.read_word_data(0x48, r))' "$SERVER_BUS" "$STUB_BUS"
}

# What our LM75 gives to i2cdump MODE (i: I2C block reads of 32 from each
# 0x20; c: a byte written, then byte reads), as the stub's byte registers
# that give the same: the LM75's register protocol is not a memory, which
# i2c-stub models, so these two modes are loaded from what the device sent.
lm75_as_read() {
    "$PY" -c '
import sys
from smbus import SMBus
ours, stub, mode = SMBus(int(sys.argv[1])), SMBus(int(sys.argv[2])), sys.argv[3]
if mode == "i":
    values = [b for start in range(0, 256, 32) for b in ours.read_i2c_block_data(0x48, start, 32)]
else:
    ours.write_byte(0x48, 0)
    values = [ours.read_byte(0x48) for _ in range(256)]
for register, value in enumerate(values):
    stub.write_byte_data(0x48, register, value)' "$SERVER_BUS" "$STUB_BUS" "$1"
}

guest_check() {
    i2c_setup || return
    local expected_bus
    expected_bus=$(first_free_bus)
    serve || return
    expect_eq "the number is the first free one" "$SERVER_BUS" "$expected_bus"
    expect_in "the device is said with its master and card" "$(cat "$SERVER_OUT")" "/dev/i2c-$SERVER_BUS: master 1 of card 00:0a.0"

    # The node: never world-writable; 0660 for the group mastertest, or
    # root's alone when there is no such group.
    local rights
    rights=$(stat -c '%a %G' "/dev/i2c-$SERVER_BUS")
    if getent group mastertest >/dev/null; then
        expect_eq "the node's mode and group" "$rights" "660 mastertest"
    else
        expect_eq "the node's mode and group without the group mastertest" "$rights" "600 root"
        expect_in "the server says so" "$(cat "$SERVER_ERR")" "mode 0600, root only: there is no group mastertest"
    fi

    # A number taken is refused.
    local out rc
    out=$(MASTERTEST_BENCH=$I2C_BENCH "$VM_CLI" i2c-dev --bus "$STUB_BUS" 2>&1); rc=$?
    expect_eq "a taken number's exit" "$rc" 2
    expect_in "a taken number is named" "$out" "i2c-$STUB_BUS is taken"

    load_stub_eeprom
    on_both "i2cdetect -y" i2cdetect -y @BUS@
    expect_eq "i2c-scan prints i2cdetect's grid" "$(MASTERTEST_BENCH=$I2C_BENCH "$VM_CLI" i2c-scan)" \
        "$(i2cdetect -y "$SERVER_BUS")"
    local mode
    for mode in b w i c; do
        on_both "i2cdump -y N 0x50 $mode (24c02)" i2cdump -y @BUS@ 0x50 $mode
    done
    load_stub_lm75
    for mode in b w; do
        on_both "i2cdump -y N 0x48 $mode (lm75)" i2cdump -y @BUS@ 0x48 $mode
    done
    for mode in i c; do
        lm75_as_read $mode
        on_both "i2cdump -y N 0x48 $mode (lm75, as it read)" i2cdump -y @BUS@ 0x48 $mode
    done

    on_both "i2cset of a byte" i2cset -y @BUS@ 0x50 0x10 0xab
    on_both "i2cget of that byte" i2cget -y @BUS@ 0x50 0x10
    on_both "i2cset of a word" i2cset -y @BUS@ 0x50 0x20 0x1234 w
    on_both "i2cget of that word" i2cget -y @BUS@ 0x50 0x20 w
    on_both "i2cget from a missing device" i2cget -y @BUS@ 0x51 0x00
    on_both "i2cset to a missing device" i2cset -y @BUS@ 0x51 0x00 0x01

    out=$(i2ctransfer -y "$SERVER_BUS" w1@0x50 0x00 r8 2>&1); rc=$?
    expect_eq "i2ctransfer's write then read back" "$out" "0x6d 0x61 0x73 0x74 0x65 0x72 0x74 0x65"
    expect_eq "i2ctransfer's exit" "$rc" 0
    out=$(i2ctransfer -y "$SERVER_BUS" w1@0x51 0x00 r1 2>&1); rc=$?
    expect_eq "i2ctransfer's NACK" "$out" "Error: Sending messages failed: No such device"
    expect_eq "i2ctransfer's NACK exit" "$rc" 1

    stop_server
    expect_eq "SIGTERM ends the server" "$SERVER_EXIT" 0
    expect_in "it says it stopped" "$(cat "$SERVER_ERR")" "stopped; the devices are removed"
    [ ! -e "/dev/i2c-$SERVER_BUS" ] && pass "the node is gone" || fail "/dev/i2c-$SERVER_BUS is left"
    [ ! -e "/sys/class/cuse/i2c-$SERVER_BUS" ] && pass "the device is gone" || fail "the CUSE device is left"
}

check_main "$@"
