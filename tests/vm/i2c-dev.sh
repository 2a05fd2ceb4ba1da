# i2c-dev.sh: what the i2c-dev checks share, sourced after lib.sh: the
# kernel's modules (cuse, i2c-dev, and i2c-stub with chips at 0x48 and 0x50
# as the reference adapter), the simulated bench served (a 24c02 at 0x50
# holding a known image, an LM75 at 0x48, on master 1), the server started
# and stopped, and a command run on both adapters.
I2C_IMAGE=/tmp/i2c-dev-eeprom.bin
I2C_BENCH="sim:0/0a+m1:i2c=50:24c02+m1:i2c=48:lm75+eeprom=$I2C_IMAGE"
# The same with bus time (an EEPROM image runs to the end of its card).
I2C_BENCH_TIMED="sim:0/0a+m1:i2c=50:24c02+m1:i2c=48:lm75+timed+eeprom=$I2C_IMAGE"
PY=/usr/bin/python3 # Debian's python3-smbus loads only there

# i2c_setup: the modules loaded, the image written, STUB_BUS found.
i2c_setup() {
    modprobe_guest cuse || { fail "cuse could not be loaded"; return 1; }
    modprobe_guest i2c-dev || { fail "i2c-dev could not be loaded"; return 1; }
    modprobe_guest i2c-stub chip_addr=0x48,0x50 || { fail "i2c-stub could not be loaded"; return 1; }
    [ -c /dev/cuse ] || { fail "no /dev/cuse after loading cuse"; return 1; }
    STUB_BUS=
    local adapter
    for adapter in /sys/class/i2c-adapter/i2c-*; do
        [ "$(cat "$adapter/name" 2>/dev/null)" = "SMBus stub driver" ] && STUB_BUS=${adapter##*-}
    done
    [ -n "$STUB_BUS" ] || { fail "no i2c-stub adapter"; return 1; }
    [ -c "/dev/i2c-$STUB_BUS" ] || { fail "no /dev/i2c-$STUB_BUS for i2c-stub"; return 1; }
    "$PY" -c '
import sys
image = bytearray(b"mastertest i2c-dev\x00")
image += bytes((i * 37 + 11) & 0xFF for i in range(len(image), 256))
open(sys.argv[1], "wb").write(image)' "$I2C_IMAGE"
}

# serve [BENCH] [ARG...]: mastertest-cli i2c-dev in the background, until
# it printed its (first) device, as text or JSON; SERVER_PID, SERVER_BUS,
# SERVER_OUT, SERVER_ERR.
serve() {
    local bench=$I2C_BENCH
    [ $# -gt 0 ] && { bench=$1; shift; }
    SERVER_OUT=/tmp/i2c-dev-server.out SERVER_ERR=/tmp/i2c-dev-server.err
    MASTERTEST_BENCH=$bench "$VM_CLI" i2c-dev "$@" > "$SERVER_OUT" 2> "$SERVER_ERR" &
    SERVER_PID=$!
    local i
    for i in $(seq 200); do
        grep -q -e '^/dev/i2c-[0-9]*: master' -e '"device":"/dev/i2c-' "$SERVER_OUT" && break
        kill -0 "$SERVER_PID" 2>/dev/null || break
        sleep 0.1
    done
    SERVER_BUS=$(sed -n -e 's|^/dev/i2c-\([0-9]*\): master.*|\1|p' -e 's|^{.*"devices":\[{"device":"/dev/i2c-\([0-9]*\)".*|\1|p' \
        "$SERVER_OUT" | head -n 1)
    if [ -z "$SERVER_BUS" ]; then
        fail "the server made no device: $(cat "$SERVER_OUT" "$SERVER_ERR")"
        return 1
    fi
    pass "the server serves /dev/i2c-$SERVER_BUS"
}

# stop_server [SIGNAL]: SIGTERM (or SIGNAL: INT is Ctrl+C), then SERVER_EXIT.
stop_server() {
    kill -"${1:-TERM}" "$SERVER_PID"
    wait "$SERVER_PID"
    SERVER_EXIT=$?
}

# load_stub_eeprom: the stub's chip at 0x50 as the 24c02 reads: word r is
# the bytes at r and r + 1 (the EEPROM's pointer wraps at 256).
load_stub_eeprom() {
    "$PY" -c '
import sys
from smbus import SMBus
bus, image = SMBus(int(sys.argv[1])), open(sys.argv[2], "rb").read()
for r in range(256):
    bus.write_word_data(0x50, r, image[r] | image[(r + 1) % 256] << 8)' "$STUB_BUS" "$I2C_IMAGE"
}

# on_both WHAT COMMAND...: COMMAND with @BUS@ as our bus and as i2c-stub's;
# their standard output, error and exit status must be the same.
on_both() {
    local what=$1 ours stub
    shift
    ours=$("${@//@BUS@/$SERVER_BUS}" 2>&1; echo "exit $?")
    stub=$("${@//@BUS@/$STUB_BUS}" 2>&1; echo "exit $?")
    if [ "$ours" = "$stub" ]; then
        pass "$what: the same as on i2c-stub"
    else
        fail "$what differs from i2c-stub's:"
        diff <(echo "$stub") <(echo "$ours") | head -n 20
    fi
}
