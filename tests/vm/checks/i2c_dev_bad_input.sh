# i2c_dev_bad_input: calls the kernel's i2c-dev refuses are refused the
# same way by mastertest-cli i2c-dev, errno for errno with i2c-stub's
# device: an unknown ioctl (ENOTTY), I2C_RDWR with 43 messages, none, or a
# message over 8192 bytes (EINVAL), a null or short buffer (EFAULT), an
# SMBus call with a null or short data buffer; and CUSE's own limit on one
# ioctl's buffers (ENOMEM, ours alone). Then, on a bench with bus time, a
# second program that opens the device while a long transfer runs is
# served after that transfer, both getting their own bytes.
source "$(dirname "$0")/../lib.sh" "$@"
source "$VM_SOURCE/tests/vm/i2c-dev.sh"

CALLS='
import ctypes, errno, fcntl, mmap, os, sys
I2C_RDWR, I2C_SMBUS, I2C_SLAVE = 0x0707, 0x0720, 0x0703
class Msg(ctypes.Structure):
    _fields_ = [("addr", ctypes.c_uint16), ("flags", ctypes.c_uint16), ("len", ctypes.c_uint16), ("buf", ctypes.c_void_p)]
class Rdwr(ctypes.Structure):
    _fields_ = [("msgs", ctypes.c_void_p), ("nmsgs", ctypes.c_uint32)]
class Smbus(ctypes.Structure):
    _fields_ = [("read_write", ctypes.c_uint8), ("command", ctypes.c_uint8), ("size", ctypes.c_uint32), ("data", ctypes.c_void_p)]
libc = ctypes.CDLL(None, use_errno=True)
libc.ioctl.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p]
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
fd = os.open("/dev/i2c-" + sys.argv[1], os.O_RDWR)
# "refusals": only the calls the kernel refuses before any transfer (i2c-stub
# has no plain I2C transfers to compare the others with).
refusals_only = sys.argv[2:] == ["refusals"]
def call(what, request, argument, transfers=False):
    if transfers and refusals_only:
        return
    result = libc.ioctl(fd, request, argument)
    print(what + ":", "ok " + str(result) if result >= 0 else errno.errorcode[ctypes.get_errno()])
# Two pages, the second one unreadable: a buffer at its edge is short.
page = mmap.PAGESIZE
edge = libc.mmap(None, 2 * page, 3, 0x22, -1, 0) + page
libc.mprotect(ctypes.c_void_p(edge), page, 0)
def rdwr(msgs):
    table = (Msg * max(len(msgs), 1))(*msgs)
    return ctypes.byref(Rdwr(ctypes.addressof(table) if msgs else None, len(msgs))), table
keep = []
def messages(count, length, flags=1, buf=None):
    out = []
    for _ in range(count):
        data = ctypes.create_string_buffer(max(length, 1))
        keep.append(data)
        out.append(Msg(0x50, flags, length, ctypes.addressof(data) if buf is None else buf))
    return out
call("unknown ioctl", 0x07FF, None)
call("SLAVE 0x50", I2C_SLAVE, 0x50)
for what, msgs in (("42 messages", messages(42, 1)), ("43 messages", messages(43, 1)), ("no message", []),
                   ("8192 bytes", messages(1, 8192)), ("8193 bytes", messages(1, 8193)),
                   ("null buffer", messages(1, 4, buf=0)), ("short buffer", messages(1, 8, buf=edge - 4)),
                   ("42 of 8192 bytes", messages(42, 8192))):
    argument, table = rdwr(msgs)
    call("RDWR " + what, I2C_RDWR, argument, what in ("42 messages", "8192 bytes", "42 of 8192 bytes"))
call("RDWR null table", I2C_RDWR, ctypes.byref(Rdwr(None, 1)))
call("RDWR null argument", I2C_RDWR, None)
data = ctypes.create_string_buffer(34)
call("SMBUS byte data", I2C_SMBUS, ctypes.byref(Smbus(1, 0, 2, ctypes.addressof(data))))
call("SMBUS null data", I2C_SMBUS, ctypes.byref(Smbus(1, 0, 2, None)))
call("SMBUS short data", I2C_SMBUS, ctypes.byref(Smbus(1, 0, 3, edge - 1)))
call("SMBUS bad size", I2C_SMBUS, ctypes.byref(Smbus(1, 0, 99, ctypes.addressof(data))))
'

# Opener A reads 8192 bytes in one I2C_RDWR (1.5 s of bus time at 50
# kHz); opener B, started while it runs, reads a byte. Each prints when it
# started and ended and what it read.
OPENERS='
import ctypes, fcntl, os, sys, time
from smbus import SMBus
bus, who = sys.argv[1], sys.argv[2]
if who == "A":
    class Msg(ctypes.Structure):
        _fields_ = [("addr", ctypes.c_uint16), ("flags", ctypes.c_uint16), ("len", ctypes.c_uint16), ("buf", ctypes.c_void_p)]
    class Rdwr(ctypes.Structure):
        _fields_ = [("msgs", ctypes.c_void_p), ("nmsgs", ctypes.c_uint32)]
    pointer = (ctypes.c_char * 1)(b"\x00")
    data = ctypes.create_string_buffer(8192)
    msgs = (Msg * 2)(Msg(0x50, 0, 1, ctypes.addressof(pointer)), Msg(0x50, 1, 8192, ctypes.addressof(data)))
    fd = os.open("/dev/i2c-" + bus, os.O_RDWR)
    start = time.monotonic()
    open(sys.argv[4], "w").close() # B may come now
    fcntl.ioctl(fd, 0x0707, Rdwr(ctypes.addressof(msgs), 2))
    image = open(sys.argv[3], "rb").read()
    print("A", start, time.monotonic(), data.raw == image * 32)
else:
    start = time.monotonic()
    value = SMBus(int(bus)).read_byte_data(0x50, 0x05)
    print("B", start, time.monotonic(), value)
'

guest_check() {
    i2c_setup || return
    serve || return
    # Ours in full; i2c-stub's refusals beside ours.
    local out stub
    out=$("$PY" -c "$CALLS" "$SERVER_BUS" 2>&1)
    echo "$out"
    stub=$("$PY" -c "$CALLS" "$STUB_BUS" refusals 2>&1)
    expect_eq "the refusals are i2c-stub's, errno for errno" \
        "$(grep -v -e '^RDWR 42 messages:' -e '^RDWR 8192 bytes:' -e '^RDWR 42 of 8192 bytes:' <<< "$out")" "$stub"
    expect_in "42 messages are taken" "$out" "RDWR 42 messages: ok 42"
    expect_in "a message of 8192 bytes is taken" "$out" "RDWR 8192 bytes: ok 1"
    expect_in "43 messages are EINVAL" "$out" "RDWR 43 messages: EINVAL"
    expect_in "an unknown ioctl is ENOTTY" "$out" "unknown ioctl: ENOTTY"
    expect_in "a short buffer is EFAULT" "$out" "RDWR short buffer: EFAULT"
    # Through CUSE one ioctl's buffers take at most 128 KiB (FUSE's request
    # limit): 42 messages of 8192 bytes are the kernel's ENOMEM.
    expect_in "buffers past CUSE's limit are ENOMEM" "$out" "RDWR 42 of 8192 bytes: ENOMEM"
    stop_server

    serve "$I2C_BENCH_TIMED" --clock 50000 || return
    local a b
    rm -f /tmp/i2c-dev-a.ready
    "$PY" -c "$OPENERS" "$SERVER_BUS" A "$I2C_IMAGE" /tmp/i2c-dev-a.ready > /tmp/i2c-dev-a.out 2>&1 &
    a=$!
    for _ in $(seq 200); do
        [ -e /tmp/i2c-dev-a.ready ] && break
        sleep 0.05
    done
    sleep 0.2
    b=$("$PY" -c "$OPENERS" "$SERVER_BUS" B 2>&1)
    wait "$a"
    out=$(cat /tmp/i2c-dev-a.out)
    echo "$out"
    echo "$b"
    read -r _ a_start a_end a_right <<< "$out"
    read -r _ b_start b_end b_value <<< "$b"
    expect_eq "the long read got its 8192 bytes" "$a_right" True
    expect_eq "the second opener got its byte" "$b_value" "$(od -An -tu1 -j5 -N1 "$I2C_IMAGE" | tr -d ' ')"
    expect_eq "the long read took its bus time" "$(awk -v s="$a_start" -v e="$a_end" 'BEGIN { print (e - s >= 1.45) }')" 1
    expect_eq "the second opener came while it ran" \
        "$(awk -v s="$a_start" -v e="$a_end" -v b="$b_start" 'BEGIN { print (b > s && b < e) }')" 1
    expect_eq "the second opener was served after it" "$(awk -v a="$a_end" -v b="$b_end" 'BEGIN { print (b >= a) }')" 1
    stop_server
    expect_eq "SIGTERM ends the server" "$SERVER_EXIT" 0
}

check_main "$@"
