# test_benches.py: benches, cards and masters of the package mastertest on
# the simulated bench: what a master sends back equals the tool's, benches
# in one process are independent, every refused call raises DeviceError
# with its call and status names, and the FIFO write loop stops as told.
import os
import threading
import time
import _thread
from pathlib import Path

import pytest

import mastertest
from conftest import counted_while, sysfs_card, words_of
from mastertest import frames


@pytest.fixture
def master():
    with mastertest.Bench("") as bench:
        yield bench.cards[0].master(1)


@pytest.mark.parametrize("command, build, data", [
    ("i2c", frames.i2c, [0xA0, 0x00, 0x12, 0x34]),
    ("i2c", frames.i2c, [0xB0, 0x00]),  # nobody at B0: NACK
    ("tdi", frames.tdi, [0x00, 0x00, 0x00, 0x00]),
])
def test_a_frame_written_reads_back_the_tools_words(tool, master, command, build, data):
    sent, status, read = tool(" ".join([command, "--send"] + [f"{byte:02X}" for byte in data]), "status", "read")
    master.write(build(data))
    assert master.status() == int(status["status"], 16)
    assert master.read() == words_of(read)


def test_the_eeprom_read_back_through_the_buffer(master):
    master.write(frames.i2c([0xA0, 0x00, 0x12, 0x34]))
    master.write(frames.i2c([0xA0, 0x00]))
    master.write(frames.i2c_buffer_read(2))
    assert mastertest.decode_read(master.read(9)).splitlines()[-2:] == ["1C000012 12 ACK", "1C000134 34 NACK"]
    assert master.read() == [mastertest.FIFO_EMPTY_WORD] * 32


def test_a_buffer_frame_writes_the_buffer_first(master):
    # The bytes after the first go to the I2C buffer; the frame writes them out.
    master.write(master.i2c_buffer_frame([0xA0, 0x00, 0x56, 0x78]))
    assert [word & 0x1FF for word in master.read(4)] == [0xA0, 0x00, 0x56, 0x78]
    master.write(frames.i2c([0xA0, 0x00]))
    master.write(frames.i2c_buffer_read(2))
    assert [word & 0x1FF for word in master.read(5)] == [0xA0, 0x00, 0xA1, 0x56, 0x178]


def test_status_is_an_int_with_its_flags():
    status = mastertest.Status(0x00200401)
    assert status == 0x00200401 and isinstance(status, int)
    assert (status.ack, status.nack, status.receiver_level, status.emitter_level) == (True, False, 4, 2)
    assert status.text == "200401: ACK, receiver 4 words, emitter 2 words"
    with pytest.raises(AttributeError):
        status.ack = False


def test_two_benches_do_not_see_each_others_writes():
    with mastertest.Bench("") as one, mastertest.Bench("") as other:
        first, second = one.cards[0].master(1), other.cards[0].master(1)
        first.ctrl(mastertest.CTRL_LOOPBACK)
        frame = frames.i2c([0xA0])
        first.write(frame)
        assert second.status() == 0
        assert second.read(1) == [mastertest.FIFO_EMPTY_WORD]
        assert first.read(len(frame)) == frame  # loopback: the words themselves


def test_cards_are_found_and_named_as_lspci_names_them():
    with mastertest.Bench("sim:0/0a,1/03,2/1f@10b5:9050") as bench:
        assert [card.position for card in bench.cards] == ["00:0a.0", "01:03.0"]
        assert bench.card("01:03.0").slot == 3 and bench.card("1/03").bus == 1
        with pytest.raises(KeyError, match=r"02:1f.0: no card there \(found: 00:0a.0, 01:03.0\)"):
            bench.card("2/1F")
        with pytest.raises(ValueError, match="as lspci writes and takes it"):
            bench.card("0x0a")
        with pytest.raises(ValueError, match="a card has masters 1 to 4"):
            bench.cards[0].master(5)


def position_table():
    """(word, what it gives) of the card positions every face shares: a
    position as printed, or why it is refused."""
    path = Path(os.environ["MASTERTEST_SOURCE_DIR"]) / "tests" / "rules" / "card-positions.txt"
    rows = [line.split("\t", 1) for line in path.read_text().splitlines() if line and not line.startswith("#")]
    assert {gives for _, gives in rows} >= {"malformed", "domain", "function"}
    return rows


REFUSALS = {
    "malformed": "a card position is BB:SS in hexadecimal (bus 00-FF, slot 00-1F), as lspci writes and takes it: "
                 "0a, 00:0a, 00:0a.0 or 0000:00:0a.0",
    "domain": "the console's cards are in PCI domain 0000, the only one its scan looks at",
    "function": "a card is function 0 of its slot, the only one the console's scan looks at",
}


@pytest.mark.parametrize("word, gives", position_table())
def test_a_card_is_found_by_every_position_the_tool_takes(word, gives):
    with mastertest.Bench("sim:0/0,0/0a,0/1f,1/03,3/05") as bench:
        if gives in REFUSALS:
            with pytest.raises(ValueError) as refused:
                bench.card(word)
            assert str(refused.value) == f'card position "{word}": {REFUSALS[gives]}'
        elif gives == "ff:1f.0":  # beyond the buses the console scans
            with pytest.raises(KeyError, match="ff:1f.0: no card there"):
                bench.card(word)
        else:
            assert bench.card(word).position == gives


@pytest.mark.parametrize("number, refusal", [
    (1, None), (4, None),
    (0, "master 0: a card has masters 1 to 4"),
    (5, "master 5: a card has masters 1 to 4"),
    (-1, "master -1: a card has masters 1 to 4"),
    (2**40, "master 1099511627776: a card has masters 1 to 4"),
])
def test_a_master_number_is_checked_against_the_cards_profile(number, refusal):
    with mastertest.Bench("") as bench:
        card = bench.cards[0]
        if refusal is None:
            assert card.master(number).number == number
            return
        with pytest.raises(ValueError) as refused:
            card.master(number)
        assert str(refused.value) == refusal


@pytest.mark.parametrize("value, position, exception", [
    ("sim:0/0a,1/03", "03:00", KeyError),
    ("sim:0/0a!open", "00:0a", mastertest.DeviceError),
    ("sim:0/01,0/02,0/03,0/04,0/05", "00:05", mastertest.DeviceError),
])
def test_a_card_refused_reads_as_the_tool_says_it(tool_on, value, position, exception):
    status, printed = tool_on(value, "-s", position, "status")
    assert status == 3, printed
    said = printed["error"]
    with mastertest.Bench(value) as bench:
        with pytest.raises(exception) as refused:
            bench.card(position).master(1)
    if exception is KeyError:
        # The tool names its operand; the module's argument is the position.
        assert "-s " + refused.value.args[0] == said
    else:
        assert str(refused.value).endswith(": " + said), (str(refused.value), said)


@pytest.mark.parametrize("value, message", [
    ("bogus", 'MASTERTEST_BENCH value "bogus"'),
    ("sim:0/0a,0/0a", "sim:0/0a,0/0a"),
])
def test_a_malformed_bench_value_is_a_value_error(value, message):
    with pytest.raises(ValueError, match=message):
        mastertest.Bench(value)


def refused_calls():
    """(what, call, expected call name, expected status name)."""
    def closed_master():
        bench = mastertest.Bench("")
        master = bench.cards[0].master(1)
        bench.close()
        return master

    return [
        ("empty frame", lambda: mastertest.Bench("").cards[0].master(1).write([]),
         "VizuvaduridEmitterFIFOWrite", "INVALID_ARG"),
        ("card whose open failed", lambda: mastertest.Bench("sim:0/0a!open").cards[0].master(1),
         "PlxPciDeviceOpen", "OPEN_FAILED"),
        ("status of a closed bench", lambda: closed_master().status(), "VizuvaduridStatusRead", "NOT_INITIALISED"),
        ("card reset of a closed bench", lambda: closed_master().card.reset(), "PlxPciBoardReset",
         "INVALID_HANDLE"),
    ]


@pytest.mark.parametrize("what, call, name, status", refused_calls(), ids=[case[0] for case in refused_calls()])
def test_a_refused_call_raises_device_error_with_its_names(what, call, name, status):
    with pytest.raises(mastertest.DeviceError) as refused:
        call()
    assert (refused.value.call, refused.value.name) == (name, status)
    assert str(refused.value).startswith(f"{name}: 0x{refused.value.status:X} {status} (")


@pytest.mark.parametrize("count", [257, 1000])
def test_a_frame_longer_than_a_write_takes_is_a_value_error_before_any_call(count):
    # On a closed bench any device call raises DeviceError: the ValueError
    # comes first.
    bench = mastertest.Bench("")
    master = bench.cards[0].master(1)
    bench.close()
    with pytest.raises(ValueError, match=f"write: {count} words, more than the 256 a write takes"):
        master.write([0] * count)


def test_methods_and_functions_read_by_their_names():
    master = mastertest.Bench("").cards[0].master(1)
    for shown, name in [
        (repr(master.status), "<bound method Master.status of <mastertest.Master 1 of card 00:0a.0>>"),
        (repr(master.card.reset), "<bound method Card.reset of <mastertest.Card 00:0a.0>>"),
        (repr(mastertest.I2cMessage.write), "<function I2cMessage.write at "),
        (repr(frames.i2c), "<function i2c at "),
        (repr(mastertest.decode), "<function decode at "),
    ]:
        assert shown.startswith(name), shown
    assert frames.i2c.__module__ == "mastertest.frames"
    assert mastertest.Master.write.__doc__.startswith("write(self: mastertest.Master, words: Iterable)")


def test_a_busy_thread_does_not_keep_the_device_lock_from_another():
    # One thread runs 5 ms loops back to back, taking the lock again as soon
    # as it lets it go; another reads the status 20 times meanwhile. Each
    # read waits for one loop, two at most, not for as many as the busy
    # thread can make (a plain mutex let a thread that took it back before a
    # waiting one woke make 79,007 passes while another made 54).
    master = mastertest.Bench("").cards[0].master(1)
    frame = frames.i2c([0xA0])
    passes = [0]
    stop = threading.Event()

    def busy():
        while not stop.is_set():
            master.write_loop(frame, loops=5, ms_per_loop=1)
            master.reset()
            passes[0] += 1

    thread = threading.Thread(target=busy)
    thread.start()
    try:
        time.sleep(0.05)
        seen = []
        for _ in range(20):
            master.status()
            seen.append(passes[0])
    finally:
        stop.set()
        thread.join()
    assert seen[-1] - seen[0] < 40, seen


def test_the_fifth_card_found_is_listed_but_not_opened():
    with mastertest.Bench("sim:0/01,0/02,0/03,0/04,0/05") as bench:
        assert [card.is_open for card in bench.cards] == [True] * 4 + [False]
        with pytest.raises(mastertest.DeviceError, match="only the first 4 cards found are opened"):
            bench.cards[4].master(1)


def test_the_loop_runs_its_count_and_stops_when_told(master):
    frame = frames.i2c([0xA0, 0x00])
    done = master.write_loop(frame, loops=3, ms_per_loop=0)
    assert (done.stopped, done.completed, done.writes, done.failed_calls) == (False, 3, 3, 0)
    seen = []
    stopped = master.write_loop(frame, loops=10, ms_per_loop=0, stop=lambda loop: seen.append(loop) or loop == 4)
    assert (stopped.stopped, stopped.writes, seen) == (True, 3, [1, 2, 3, 4])


def test_an_exception_of_the_stop_callback_ends_the_loop_and_is_raised(master):
    def stop(loop):
        if loop == 3:
            raise RuntimeError("enough")
        return False

    with pytest.raises(RuntimeError, match="enough"):
        master.write_loop(frames.i2c([0xA0]), loops=10, ms_per_loop=0, stop=stop)
    assert master.status().receiver_level == 2  # the two writes made


def test_ctrl_c_stops_the_loop(master):
    # interrupt_main raises KeyboardInterrupt in the main thread as Ctrl+C does.
    timer = threading.Timer(0.05, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        master.write_loop(frames.i2c([0xA0]), loops=100000, ms_per_loop=1)
    timer.join()
    assert 0 < master.status().receiver_level < 100000


def test_other_threads_run_while_the_loop_runs(master):
    # The loop releases the GIL: a thread counting meanwhile gets far.
    assert counted_while(lambda: master.write_loop(frames.i2c([0xA0]), loops=20, ms_per_loop=5)) > 10000


def test_a_failed_call_in_the_loop_raises_with_the_run_counts():
    bench = mastertest.Bench("")
    master = bench.cards[0].master(1)
    bench.close()
    with pytest.raises(mastertest.DeviceError) as failed:
        master.write_loop(frames.i2c([0xA0]), loops=3, ms_per_loop=0)
    assert failed.value.call == "VizuvaduridEmitterFIFOWrite"
    assert (failed.value.result.writes, failed.value.result.failed_calls) == (3, 3)


def test_a_card_held_elsewhere_raises_device_error_naming_the_holder(tmp_path):
    import fcntl
    import os
    device = sysfs_card(tmp_path)
    with open(device / "config", "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        with mastertest.Bench(f"sysfs:{tmp_path}") as bench:
            with pytest.raises(mastertest.DeviceError) as refused:
                bench.cards[0].master(1)
    message = str(refused.value)
    assert "IN_USE" in message
    assert f"card 01:03.0 is in use by PID {os.getpid()} (" in message
