# test_bench.py: the worked pytest file of docs/python.md: bench tests on the
# EEPROM and the status register of master 1, on the bench the plugin gives.
"""Run from a build tree or against the installed package python3-mastertest:

    PYTHONPATH=build/python /usr/bin/python3 -m pytest docs/examples/test_bench.py
    /usr/bin/python3 -m pytest /usr/share/doc/python3-mastertest/examples/test_bench.py \\
        --junitxml=report.xml --mastertest-bench sysfs      # at the bench, on the real card
"""
import pytest

import mastertest
from mastertest import frames


@pytest.fixture
def master(mastertest_bench):
    """Master 1 of the bench's first card, reset: both FIFOs empty."""
    master = mastertest_bench.cards[0].master(1)
    master.reset()
    return master


def test_eeprom_keeps_what_was_written(master):
    master.write(frames.i2c([0xA0, 0x00, 0x12, 0x34]))  # 12 34 at address 0
    assert master.status().ack
    master.write(frames.i2c([0xA0, 0x00]))  # the address pointer back to 0
    master.write(frames.i2c_buffer_read(2))  # two bytes through the I2C buffer

    back = master.read()
    # The eight bytes the bus carried, each with its acknowledge; the last
    # byte read ends with the master's NACK.
    assert [word & 0x1FF for word in back[:9]] == [
        0xA0, 0x00, 0x12, 0x34,  # the write
        0xA0, 0x00,  # the address pointer
        0xA1, 0x12, 0x134,  # the read: 12, then 34 with NACK
    ]
    assert back[9:] == [mastertest.FIFO_EMPTY_WORD] * 23


def test_status_counts_the_words_waiting(master):
    master.write(frames.i2c([0xA0, 0x00]))
    status = master.status()
    assert (status.ack, status.receiver_level) == (True, 2)
    assert status.text == "201: ACK, receiver 2 words, emitter 0 words"


def test_a_loop_stops_when_told(master):
    frame = frames.i2c([0xA0, 0x00])
    result = master.write_loop(frame, loops=100, ms_per_loop=1, stop=lambda loop: loop > 5)
    assert (result.stopped, result.writes) == (True, 5)


def test_the_scan_finds_the_eeprom(master):
    # A bus job: the I2C scan probes 0x08-0x77 and gives what acknowledged.
    assert 0x50 in master.i2c_scan()  # the EEPROM: A0/A1 as an 8-bit address


def test_an_empty_frame_is_refused(master):
    with pytest.raises(mastertest.DeviceError) as refused:
        master.write([])
    assert (refused.value.call, refused.value.name) == ("VizuvaduridEmitterFIFOWrite", "INVALID_ARG")


@pytest.mark.mastertest_bench("sim:0/0a,1/03")
def test_two_cards_each_with_four_masters(mastertest_bench):
    assert [card.position for card in mastertest_bench.cards] == ["00:0a.0", "01:03.0"]
    assert all(card.master(4).status() == 0 for card in mastertest_bench.cards)
