# i2c_dev_session: what else a session of mastertest-cli i2c-dev gives:
# plain read and write on the address I2C_SLAVE set (8192 bytes in one
# read), --all as four devices with numbers in a row, --json's object, and
# --vcd's waveform of the whole session written when it ends; Ctrl+C
# removes the devices as SIGTERM does.
source "$(dirname "$0")/../lib.sh" "$@"
source "$VM_SOURCE/tests/vm/i2c-dev.sh"

PLAIN='
import errno, fcntl, os, sys
fd = os.open("/dev/i2c-" + sys.argv[1], os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x50)
print(os.write(fd, b"\x00"))
print(os.read(fd, 18).decode())
os.write(fd, b"\x00")
print(os.read(fd, 8192) == open(sys.argv[2], "rb").read() * 32)
fcntl.ioctl(fd, 0x0703, 0x51)
try:
    os.read(fd, 1)
except OSError as error:
    print(errno.errorcode[error.errno])
'

guest_check() {
    i2c_setup || return
    serve "$I2C_BENCH" --vcd /tmp/i2c-dev-session.vcd || return
    local out
    out=$("$PY" -c "$PLAIN" "$SERVER_BUS" "$I2C_IMAGE" 2>&1)
    echo "$out"
    expect_eq "write, read, a whole read and a missing device" "$out" "$(printf '1\nmastertest i2c-dev\nTrue\nENODEV')"
    stop_server
    expect_eq "SIGTERM ends the server" "$SERVER_EXIT" 0
    out=$(cat /tmp/i2c-dev-session.vcd 2>&1)
    expect_in "the session's waveform has SCL" "$out" "scl"
    expect_in "and SDA" "$out" "sda"
    expect_eq "and runs the whole session (more than 8192 bytes' clocks)" \
        "$(grep -c '^#' /tmp/i2c-dev-session.vcd | awk '{ print ($1 > 8192 * 9) }')" 1

    serve "$I2C_BENCH" --all --json || return
    out=$(cat "$SERVER_OUT")
    echo "$out"
    local n=$SERVER_BUS
    expect_in "--json names the four devices" "$out" \
        "\"card\":\"00:0a.0\",\"devices\":[{\"device\":\"/dev/i2c-$n\",\"master\":1},{\"device\":\"/dev/i2c-$((n + 1))\",\"master\":2},{\"device\":\"/dev/i2c-$((n + 2))\",\"master\":3},{\"device\":\"/dev/i2c-$((n + 3))\",\"master\":4}]"
    local m
    for m in 0 1 2 3; do
        [ -c "/dev/i2c-$((n + m))" ] && pass "/dev/i2c-$((n + m)) is there" || fail "no /dev/i2c-$((n + m))"
    done
    expect_in "master 1 has its devices" "$(i2cdetect -y "$n")" "50: 50 --"
    expect_not_in "master 2 has none" "$(i2cdetect -y $((n + 1)))" "50: 50"
    stop_server INT
    expect_eq "Ctrl+C (SIGINT) ends the four" "$SERVER_EXIT" 0
    for m in 0 1 2 3; do
        [ ! -e "/dev/i2c-$((n + m))" ] && pass "/dev/i2c-$((n + m)) is gone" || fail "/dev/i2c-$((n + m)) is left"
    done
}

check_main "$@"
