# wrong_expectation.py: a bench test with one wrong expectation (two words
# come back from an I2C write of two bytes, not three), which must fail with
# a message that says what the bench gave.
from mastertest import frames


def test_eeprom_address_is_acknowledged(mastertest_bench):
    master = mastertest_bench.cards[0].master(1)
    master.write(frames.i2c([0xA0, 0x00]))
    assert master.status().receiver_level == 3


def test_the_bench_has_one_card(mastertest_bench):
    assert len(mastertest_bench.cards) == 1
