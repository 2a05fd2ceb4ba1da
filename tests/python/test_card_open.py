# test_card_open.py: a bench's cards are opened at their first use and no
# earlier: a test that works on one card of a shared machine leaves the
# other cards unlocked and their registers as they were, and hears what the
# open of its own card found, on two cards of a sysfs fixture tree.
import fcntl
import os

import pytest

import mastertest
from conftest import control_word, sysfs_card

CARD_A, CARD_B = "0000:00:0a.0", "0000:01:03.0"
# Each card as its engineer's process left it when it was killed inside a
# frame write: HOLD set on master 1; B's master 2 in loopback too.
CONTROLS = {
    CARD_A: {1: mastertest.CTRL_HOLD},
    CARD_B: {1: mastertest.CTRL_HOLD, 2: mastertest.CTRL_HOLD | mastertest.CTRL_LOOPBACK},
}


@pytest.fixture
def two_cards(tmp_path):
    """Cards A (00:0a.0) and B (01:03.0) in a sysfs tree: (the bench value,
    A's folder, B's folder)."""
    folders = [sysfs_card(tmp_path, address, CONTROLS[address]) for address in (CARD_A, CARD_B)]
    return (f"sysfs:{tmp_path}", *folders)


def held_elsewhere(device):
    """Whether some other holder has the card's lock: a lock taken here on
    its `config`, as another process's open takes it, is refused."""
    with open(device / "config", "rb") as other:
        try:
            fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
    return False


# What a test may do with a card, and whether that opens it: what only reads
# the scan opens nothing; what needs the device opens the card.
CARD_USES = [
    ("position", lambda bench, card: card.position, False),
    ("bus_and_slot", lambda bench, card: (card.bus, card.slot), False),
    ("repr", lambda bench, card: repr(card), False),
    ("found_by_position", lambda bench, card: bench.card("0a"), False),
    ("listed", lambda bench, card: bench.cards, False),
    ("is_open", lambda bench, card: card.is_open, True),
    ("master", lambda bench, card: card.master(3), True),
    ("reset", lambda bench, card: card.reset(), True),
]


@pytest.mark.parametrize("action, opens", [case[1:] for case in CARD_USES], ids=[case[0] for case in CARD_USES])
def test_a_card_is_opened_at_its_first_use_and_not_before(two_cards, action, opens):
    value, card_a, card_b = two_cards
    with mastertest.Bench(value) as bench:
        action(bench, bench.cards[0])
        assert bench.card("01:03").master(1).status() == 0  # the test's own work, on B
        assert held_elsewhere(card_b)
        assert held_elsewhere(card_a) == opens
        # A HOLD left on A is A's open's to clear.
        assert control_word(card_a, 1) == (0 if opens else mastertest.CTRL_HOLD)
        assert control_word(card_b, 1) == 0
    assert not held_elsewhere(card_a) and not held_elsewhere(card_b)
    if not opens:
        assert control_word(card_a, 1) == mastertest.CTRL_HOLD


def test_closing_a_bench_opens_none_of_its_cards(two_cards):
    value, card_a, card_b = two_cards
    bench = mastertest.Bench(value)
    cards = bench.cards
    bench.close()
    assert repr(cards[0]) == "<mastertest.Card 00:0a.0>"
    with pytest.raises(mastertest.DeviceError, match="card 00:0a.0 is not open: .*; the bench is closed"):
        cards[0].master(1)
    assert not cards[1].is_open
    assert [control_word(card, 1) for card in (card_a, card_b)] == [mastertest.CTRL_HOLD] * 2


def test_what_a_cards_open_found_is_told_at_its_first_use(two_cards, capfd):
    value, card_a, card_b = two_cards
    with mastertest.Bench(value) as bench:
        made = capfd.readouterr().err
        card = bench.card("01:03")
        assert card.is_open
        told = capfd.readouterr().err
        card.master(2)
        again = capfd.readouterr().err
    assert made == ""
    assert "card@01:03/m1: CONTROL.HOLD was found set" in told and "it is cleared" in told, told
    assert "card@01:03/m2: CONTROL.LOOPBACK was found set" in told, told
    assert "card@00:0A" not in told, told
    assert again == "", "an open card is not opened again"


def test_a_card_taken_after_the_bench_was_made_is_refused_at_its_first_use(two_cards, capfd, tool_on):
    value, card_a, card_b = two_cards
    with mastertest.Bench(value) as bench, open(card_a / "config", "rb") as held:
        # Another process opens A while the bench lives: the lock is free.
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        status, printed = tool_on(value, "-s", "00:0a", "status")
        capfd.readouterr()
        with pytest.raises(mastertest.DeviceError) as refused:
            bench.card("00:0a").master(1)
        told = capfd.readouterr().err
        assert not bench.cards[0].is_open
        assert bench.card("01:03").master(1).status() == 0
    assert status == 3, printed
    message = str(refused.value)
    assert (refused.value.call, refused.value.name) == ("PlxPciDeviceOpen", "IN_USE")
    assert printed["error"] in message, (message, printed)
    holder = f"card 00:0a.0 is in use by PID {os.getpid()} ("
    assert holder in message and holder in told, (message, told)
    assert control_word(card_a, 1) == mastertest.CTRL_HOLD
