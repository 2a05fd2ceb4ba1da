# test_bus_jobs.py: the bus jobs as Master methods, on a bench with a 24c256
# at 0x50, an LM75 at 0x48 and a chain of three TAPs on master 2, with
# instant and timed buses: the scans against the tool's, an image written,
# read back and verified, a NACK named, the waveforms against the tool's,
# the refusals, a job's failure on the bus, a long job's progress, Ctrl+C
# and GIL, and the bus clocks read and set.
import _thread
import os
import signal
import threading
import time

import pytest

import mastertest
from conftest import counted_while
from mastertest import I2cMessage, frames

CHAIN = "+m2:jtag=4BA00477/4+m2:jtag=-/5+m2:jtag=06413041/8"
BENCH = "sim:0/0a+m2:i2c=50:24c256+m2:i2c=48:lm75" + CHAIN
IMAGE = bytes((i * 7 + 3) & 0xFF for i in range(300))  # pages cross where it ends in one


@pytest.fixture(params=["instant", "timed"])
def bench_value(request):
    return BENCH + ("+timed" if request.param == "timed" else "")


@pytest.fixture
def master(bench_value):
    with mastertest.Bench(bench_value) as bench:
        yield bench.cards[0].master(2)


@pytest.fixture
def instant():
    with mastertest.Bench(BENCH) as bench:
        yield bench.cards[0].master(2)


def test_the_scan_finds_the_lm75_and_the_eeprom_as_the_tool_does(master, bench_value, tool_on):
    found = master.i2c_scan()
    assert found == [0x48, 0x50]
    status, scan = tool_on(bench_value, "-m", "2", "i2c-scan")
    assert status == 0
    assert [int(address, 16) for address in scan["addresses"]] == found


def test_the_chain_scan_equals_the_tools(master, bench_value, tool_on):
    taps = master.jtag_scan()
    assert [(tap.tap, tap.irlen, tap.idcode) for tap in taps] == [
        (0, 4, 0x4BA00477), (1, 5, None), (2, 8, 0x06413041)]
    assert (taps[0].bank, taps[0].code, taps[1].bank, taps[1].code) == (5, 0x3B, None, None)
    status, scan = tool_on(bench_value, "-m", "2", "jtag-scan")
    assert status == 0
    assert [{"tap": tap.tap, "irLength": tap.irlen}
            | ({} if tap.idcode is None else {"idcode": f"0x{tap.idcode:08X}", "idcodeValue": tap.idcode,
                                              "bank": tap.bank, "code": tap.code,
                                              "part": tap.part, "version": tap.version})
            for tap in taps] == scan["chain"]


def test_an_image_written_reads_back_and_verifies(master):
    steps = []
    master.eeprom_write(IMAGE, "24c256", 0x50, progress=lambda done, total: steps.append((done, total)))
    assert steps == [(64, 300), (128, 300), (192, 300), (256, 300), (300, 300)]
    memory = master.eeprom_read(type="24c256", addr=0x50)
    assert len(memory) == 32768 and memory[:300] == IMAGE
    assert master.eeprom_verify(IMAGE, type="24c256") is None
    changed = bytearray(IMAGE)
    changed[257] ^= 0xFF
    assert master.eeprom_verify(changed, type="24c256") == 257


def test_the_tool_verifies_what_python_wrote(tmp_path, tool_on):
    # The bench's state file carries the EEPROM from this process to the tool's.
    value = f"{BENCH}+state={tmp_path / 'card.state'}"
    with mastertest.Bench(value) as bench:
        bench.cards[0].master(2).eeprom_write(IMAGE, type="24c256")
    (tmp_path / "image.bin").write_bytes(IMAGE)
    status, verified = tool_on(value, "-m", "2", "eeprom", "verify", str(tmp_path / "image.bin"), "--type", "24c256")
    assert (status, verified["verified"]) == (0, True)


def nack_cases():
    """(messages, NACKed message, its text, its address, reads before it)."""
    return [
        (["w2@0x50 0x00 0x00", "r2@0x51"], 2, "message 2 (r2@0x51): the address byte 0xA3 was not acknowledged",
         0x51, 0),
        (["w2@0x50 0x00 0x00 r2", "w1@0x30 0x00"], 3, "message 3 (w1@0x30): the address byte 0x60 was not acknowledged",
         0x30, 1),
    ]


@pytest.mark.parametrize("messages, message, text, address, reads", nack_cases())
def test_a_nack_raises_naming_the_message_and_byte(master, bench_value, tool_on, messages, message, text, address,
                                                   reads):
    with pytest.raises(mastertest.NackError) as nacked:
        master.i2c_transfer(*messages)
    error = nacked.value
    assert str(error) == "i2c_transfer: " + text
    assert (error.message, error.byte, error.address, error.call, error.status) == (
        message, 0, address, "i2c_transfer", None)
    assert isinstance(error, mastertest.BusError) and isinstance(error, mastertest.DeviceError)
    assert [len(read) for read in error.result] == [2] * reads
    status, transfer = tool_on(bench_value, "-m", "2", "i2c-transfer", *" ".join(messages).split())
    assert (status, transfer["nackMessage"], transfer["nackByte"]) == (3, message, 0)
    # The tool names the NACK and hands back the reads before it as Python does.
    assert transfer["error"] == "i2c-transfer: " + text
    assert transfer["reads"] == [list(read) for read in error.result]
    # The transfer ended with STOP: the next one runs.
    assert master.i2c_scan() == [0x48, 0x50]


def test_an_eeprom_in_its_write_cycle_does_not_acknowledge():
    with mastertest.Bench(BENCH + "+timed") as bench:
        master = bench.cards[0].master(2)
        # The cycle lasts 5 ms from the write's STOP; a process descheduled
        # longer between the two calls misses it, so it gets a few tries.
        for _ in range(5):
            master.i2c_transfer("w3@0x50 0x00 0x00 0x12")
            try:
                master.i2c_transfer("w2@0x50 0x00 0x00", "r1")
            except mastertest.NackError as error:
                nacked = error
                break
        else:
            pytest.fail("the EEPROM acknowledged right after every write")
        assert str(nacked) == "i2c_transfer: message 1 (w2@0x50): the address byte 0xA0 was not acknowledged"
        assert (nacked.message, nacked.result) == (1, [])


@pytest.mark.parametrize("messages", [
    ["w1@0x48 0x00", "r2"],
    ["w1@0x48 0x02 r2 w1@0x48 0x03 r2@0x48"],
])
def test_the_reads_equal_the_tools(master, bench_value, tool_on, messages):
    reads = master.i2c_transfer(*messages)
    status, transfer = tool_on(bench_value, "-m", "2", "i2c-transfer", *" ".join(messages).split())
    assert status == 0
    assert [list(read) for read in reads] == transfer["reads"]


def test_messages_as_objects_do_what_their_text_does(master):
    master.eeprom_write(b"\x00" * 16 + b"\x12\x34\x56\x78", type="24c256")
    objects = [I2cMessage.write(0x50, b"\x00\x10"), I2cMessage.read(0x50, 4)]
    assert [message.text for message in objects] == ["w2@0x50", "r4@0x50"]
    assert (objects[0].is_read, objects[0].data, objects[1].is_read, objects[1].length) == (False, b"\0\x10", True, 4)
    assert master.i2c_transfer(objects) == master.i2c_transfer("w2@0x50 0x00 0x10", "r4") == [b"\x12\x34\x56\x78"]
    # Mixed: a string without an address takes the object's before it.
    assert master.i2c_transfer(objects[0], "r2") == [b"\x12\x34"]


@pytest.mark.parametrize("job, command", [
    (lambda master, vcd: master.i2c_scan(vcd=vcd), ["i2c-scan"]),
    (lambda master, vcd: master.jtag_scan(vcd=vcd), ["jtag-scan"]),
    (lambda master, vcd: master.i2c_transfer("w1@0x48 0x00 r2", vcd=vcd), ["i2c-transfer", "w1@0x48", "0x00", "r2"]),
], ids=["i2c_scan", "jtag_scan", "i2c_transfer"])
def test_the_vcd_file_equals_the_tools(master, bench_value, tool_on, tmp_path, job, command):
    job(master, tmp_path / "python.vcd")
    status, _ = tool_on(bench_value, "-m", "2", *command, "--vcd", str(tmp_path / "tool.vcd"))
    assert status == 0
    assert (tmp_path / "python.vcd").read_text() == (tmp_path / "tool.vcd").read_text()
    assert "$enddefinitions" in (tmp_path / "python.vcd").read_text()


def test_a_failed_job_writes_its_waveform_too(instant, tmp_path, tool_on):
    with pytest.raises(mastertest.NackError):
        instant.i2c_transfer("r1@0x51", vcd=str(tmp_path / "nack.vcd").encode())
    tool_on(BENCH, "-m", "2", "i2c-transfer", "r1@0x51", "--vcd", str(tmp_path / "tool.vcd"))
    assert (tmp_path / "nack.vcd").read_text() == (tmp_path / "tool.vcd").read_text()


def test_a_nack_whose_waveform_cannot_be_written_names_both(instant):
    with pytest.raises(mastertest.NackError, match="message 1 .* was not acknowledged; "
                                                   "the VCD file was not written: /nonexistent/nack.vcd"):
        instant.i2c_transfer("r1@0x51", vcd="/nonexistent/nack.vcd")


def refusals():
    """(what, call on master 2 of the instant bench, exception, its message)."""
    return [
        ("unknown type", lambda m: m.eeprom_read(type="24c03"), ValueError, "an EEPROM type is one of 24c01, 24c02"),
        ("address above 0x77", lambda m: m.eeprom_read(addr=0x78), ValueError, "addr 0x78: a 7-bit address"),
        ("negative address", lambda m: m.eeprom_read(addr=-1), ValueError, "addr is -1"),
        ("image larger than the memory", lambda m: m.eeprom_write(bytes(257)), ValueError,
         "257 bytes do not fit a 24c02"),
        ("image to verify larger than the memory", lambda m: m.eeprom_verify(bytes(129), type="24c01"), ValueError,
         "129 bytes do not fit a 24c01"),
        ("image of text", lambda m: m.eeprom_write("text"), TypeError, "data: bytes, or an iterable of ints"),
        ("image with a byte above 255", lambda m: m.eeprom_write([1, 256]), ValueError, "data: a byte is 0 to 255"),
        ("unknown message", lambda m: m.i2c_transfer("x1@0x50"), ValueError, "a message starts with r"),
        ("no message", lambda m: m.i2c_transfer(), ValueError, "no message given"),
        ("missing data bytes", lambda m: m.i2c_transfer("w2@0x50 0x00"), ValueError, "2 data bytes must follow"),
        ("message of another type", lambda m: m.i2c_transfer(5), TypeError, "a message is a str"),
        ("list in a list", lambda m: m.i2c_transfer([["r1@0x50"]]), TypeError, "not list"),
        ("object address out of range", lambda m: I2cMessage.write(0x90, b""), ValueError,
         "I2cMessage: \"w0@0x90\": the address is a 7-bit address"),
        ("object read too long", lambda m: I2cMessage.read(0x50, 70000), ValueError, "the length is a number"),
        ("empty VCD path", lambda m: m.i2c_scan(vcd=""), ValueError, "vcd is an empty path"),
        ("VCD in a folder that is not there", lambda m: m.jtag_scan(vcd="/nonexistent/scan.vcd"), OSError,
         "^jtag_scan: the VCD file was not written: /nonexistent/scan.vcd: cannot create a file in /nonexistent: "
         "No such file or directory; the file was left as it was$"),
    ]


@pytest.mark.parametrize("what, call, kind, message", refusals(), ids=[case[0] for case in refusals()])
def test_a_refused_job_raises_saying_why(instant, what, call, kind, message):
    with pytest.raises(kind, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(instant)


def test_a_job_on_a_master_with_words_waiting_is_a_bus_error(instant):
    instant.write(frames.i2c([0xA0, 0x00]))
    with pytest.raises(mastertest.BusError, match="the receiver FIFO holds 2 words from earlier") as failed:
        instant.i2c_scan()
    assert (failed.value.call, failed.value.status, failed.value.name) == ("i2c_scan", None, None)
    instant.reset()
    assert instant.i2c_scan() == [0x48, 0x50]


def test_a_held_emitter_fifo_fails_the_job_within_its_bound():
    with mastertest.Bench(BENCH + "+timed") as bench:
        master = bench.cards[0].master(2)
        master.ctrl(mastertest.CTRL_HOLD)
        with pytest.raises(mastertest.BusError, match="is HOLD set in the control register"):
            master.jtag_scan()


def test_a_refused_device_call_of_a_job_is_a_device_error():
    bench = mastertest.Bench(BENCH)
    master = bench.cards[0].master(2)
    bench.close()
    with pytest.raises(mastertest.DeviceError) as refused:
        master.eeprom_read()
    assert not isinstance(refused.value, mastertest.BusError)
    # A job reads the master's bus clock first, to bound its waits.
    assert (refused.value.call, refused.value.name) == ("VizuvaduridBusClock", "NOT_INITIALISED")
    assert str(refused.value).endswith(": during eeprom_read")


def test_an_exception_of_progress_stops_the_job_between_steps(instant):
    def progress(done, total):
        raise RuntimeError(f"stop at {done} of {total}")

    with pytest.raises(RuntimeError, match="stop at 1024 of 32768"):
        instant.eeprom_read(type="24c256", progress=progress)
    # Nothing of the job is left in the FIFOs: the next job runs.
    assert instant.status().receiver_level == 0
    assert instant.i2c_scan() == [0x48, 0x50]


def test_ctrl_c_stops_a_long_job(instant):
    steps = []

    def progress(done, total):
        steps.append(done)
        if done == 2048:
            _thread.interrupt_main()  # as Ctrl+C does

    with pytest.raises(KeyboardInterrupt):
        instant.eeprom_read(type="24c256", progress=progress)
    assert steps[-1] < 32768


def test_ctrl_c_stops_a_long_transfer_at_a_frame_boundary():
    # A read of 20000 bytes at 100 kHz takes some 1.8 s of bus time. SIGINT
    # 0.2 s in stops it at the next frame: the transfer ends long before its
    # bus time, and the next transfer finds the FIFOs empty.
    with mastertest.Bench(BENCH + "+timed") as bench:
        master = bench.cards[0].master(2)
        signalled = []

        def interrupt():
            signalled.append(time.monotonic())
            os.kill(os.getpid(), signal.SIGINT)

        timer = threading.Timer(0.2, interrupt)
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            master.i2c_transfer("w2@0x50 0x00 0x00", "r20000")
        stopped = time.monotonic()
        timer.join()
        assert stopped - signalled[0] < 0.5, "the transfer ran on after Ctrl+C"
        assert master.status().receiver_level == 0
        assert master.i2c_transfer("w1@0x48 0x00", "r2") == [b"\x19\x00"]


def test_other_threads_run_while_a_job_runs():
    # A 24c256 read in bus time takes about 3 s. With the GIL released the
    # thread counts tens of millions meanwhile; held, it would get one switch
    # interval (5 ms) at most, some tens of thousands.
    with mastertest.Bench(BENCH + "+timed") as bench:
        master = bench.cards[0].master(2)
        assert counted_while(lambda: master.eeprom_read(type="24c256")) > 1000000


def test_the_bus_clocks_are_read_and_set_as_the_tool_sets_them(instant):
    assert (instant.bus_clock("i2c"), instant.bus_clock("jtag")) == (100_000, 1_000_000)
    assert instant.bus_clock("i2c", 400_000) == 400_000
    assert instant.bus_clock("i2c") == 400_000
    assert instant.bus_clock("jtag", 100_000_000) == 50_000_000  # held to the port's range
    instant.reset()
    assert instant.bus_clock("jtag") == 50_000_000  # a reset keeps the clocks
    assert instant.bus_clock("i2c", 0) == 100_000
    with pytest.raises(ValueError, match='"i2c" or "jtag", not "spi"'):
        instant.bus_clock("spi")
    with pytest.raises(ValueError, match="hz is -1, outside 0 to 4294967295"):
        instant.bus_clock("i2c", -1)


def test_registers_are_read_written_and_dumped_as_the_tool_does(tool_on):
    # An instant bench: on a timed one the EEPROM's write cycle refuses the
    # read right after a write, as a real one does.
    with mastertest.Bench("sim:0/0a") as bench:
        master = bench.cards[0].master(1)
        master.i2c_set(0x50, 0x10, 0x42)
        assert master.i2c_get(0x50, 0x10) == 0x42
        master.i2c_set(0x50, 0x20, 0x3412, "w")
        assert master.i2c_get(0x50, 0x20, "w") == 0x3412
        master.i2c_set(0x50, 0x30, b"AB", "i")
        assert master.i2c_get(0x50, 0x30, "i", 3) == b"AB\xff"
        assert master.i2c_dump(0x50, first=0x10, last=0x12) == [0x42, 0xFF, 0xFF]
        assert master.i2c_dump(0x49, first=0, last=1) == [None, None]
        with pytest.raises(mastertest.NackError):
            master.i2c_get(0x49, 0)
        with pytest.raises(ValueError, match="mode b writes one value"):
            master.i2c_set(0x50, 0, b"\x01\x02", "b")
        with pytest.raises(ValueError, match="PEC is not offered"):
            master.i2c_get(0x50, 0, "bp")
    status, dump = tool_on("sim:0/0a", "i2c-dump", "0x49", "-r", "0-1")
    assert status == 0 and dump["bytes"] == [None, None]


def test_a_range_of_the_eeprom_and_a_base_with_block_bits(instant):
    instant.eeprom_write(b"\x01\x02\x03", "24c256", offset=62)
    assert instant.eeprom_read("24c256", offset=60, size=6) == b"\xff\xff\x01\x02\x03\xff"
    assert instant.eeprom_verify(b"\x01\x02\x04", "24c256", offset=62) == 64
    with pytest.raises(ValueError, match="block 1 of the one at 0x50"):
        instant.eeprom_read("24c16", 0x51)
    assert instant.i2c_scan(first=0x48, last=0x4F, probe="read") == [0x48]
