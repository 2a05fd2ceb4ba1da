# i2c_dev_smbus: Debian's python3-smbus on mastertest-cli i2c-dev gives what
# it gives on the kernel's i2c-stub holding the same bytes: read_byte_data,
# write_i2c_block_data then read_i2c_block_data, read_word_data,
# write_byte_data, and the OSError of a missing device (its errno too).
source "$(dirname "$0")/../lib.sh" "$@"
source "$VM_SOURCE/tests/vm/i2c-dev.sh"

SCRIPT='
import sys
from smbus import SMBus
bus = SMBus(int(sys.argv[1]))
print(bus.read_byte_data(0x50, 0x05))
print(bytes(bus.read_i2c_block_data(0x50, 0x00, 18)).decode())
print(hex(bus.read_word_data(0x50, 0x08)))
bus.write_i2c_block_data(0x50, 0x30, [1, 2, 3, 4, 5, 6, 7, 8])
print(bus.read_i2c_block_data(0x50, 0x30, 8))
bus.write_byte_data(0x50, 0x40, 0x99)
print(hex(bus.read_byte_data(0x50, 0x40)))
for call in (lambda: bus.read_byte_data(0x51, 0), lambda: bus.write_byte_data(0x51, 0, 1), lambda: bus.read_byte(0x23)):
    try:
        call()
        print("no error")
    except OSError as error:
        print(error.errno, error.strerror)
'

guest_check() {
    i2c_setup || return
    serve || return
    load_stub_eeprom
    on_both "python3-smbus" "$PY" -c "$SCRIPT" @BUS@
    local out
    out=$("$PY" -c "$SCRIPT" "$SERVER_BUS" 2>&1)
    echo "$out"
    expect_in "the EEPROM's name reads back" "$out" "mastertest i2c-dev"
    expect_in "a block written reads back" "$out" "[1, 2, 3, 4, 5, 6, 7, 8]"
    stop_server
    expect_eq "SIGTERM ends the server" "$SERVER_EXIT" 0
}

check_main "$@"
