# conftest.py: what the tests of the package mastertest share: the
# command-line tool of the same build, run on its default simulated bench,
# a thread that counts while a call runs (is the GIL released?), and a
# sysfs fixture tree of a real card.
import json
import os
import subprocess
import threading

import pytest


@pytest.fixture
def tool(tmp_path):
    """Runs `mastertest-cli --json run` on a script of `lines`; gives the
    JSON object of each command, in order (the run's own summary left out)."""
    cli = os.environ["MASTERTEST_CLI"]

    def run(*lines):
        script = tmp_path / "script.txt"
        script.write_text("".join(line + "\n" for line in lines))
        env = dict(os.environ, MASTERTEST_BENCH="")
        env.pop("MASTERTEST_TRACE", None)
        done = subprocess.run([cli, "--json", "run", str(script)], env=env, capture_output=True, text=True,
                              timeout=60)
        assert done.returncode == 0, done.stderr
        objects = [json.loads(line) for line in done.stdout.splitlines()]
        assert objects[-1]["command"] == "run", done.stdout
        return objects[:-1]

    return run


def counted_while(action):
    """How far another Python thread counts while `action()` runs: far only
    when the call releases the GIL."""
    stop = threading.Event()
    counted = []

    def count():
        n = 0
        while not stop.is_set():
            n += 1
        counted.append(n)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        action()
    finally:
        stop.set()
        counter.join()
    return counted[0]


def words_of(objects):
    """The "words" of the tool's JSON objects, as ints."""
    return [int(word, 16) for word in objects["words"]]


@pytest.fixture
def tool_on():
    """Runs `mastertest-cli --json ARGS` on the bench `value`; gives its exit
    status and the JSON object it printed on standard output."""
    cli = os.environ["MASTERTEST_CLI"]

    def run(value, *args):
        env = dict(os.environ, MASTERTEST_BENCH=value)
        env.pop("MASTERTEST_TRACE", None)
        done = subprocess.run([cli, "--json", *args], env=env, capture_output=True, text=True, timeout=60)
        return done.returncode, json.loads(done.stdout.splitlines()[0])

    return run


# Where master N's CONTROL register sits in a 9030 card's BAR2.
MASTER_CONTROL = {1: 0x204, 2: 0x800 + 0x204, 3: 0x1000 + 0x204, 4: 0x1800 + 0x204}


def sysfs_card(root, address="0000:01:03.0", controls=None):
    """A PLX 9030 card at `address` in a sysfs tree under `root` (the
    bench "sysfs:ROOT"), memory decoding on, its bridge set up as its
    EEPROM sets it; `controls` gives masters' CONTROL words ({1: CTRL_HOLD})
    as a process that ended left them. Returns the device's folder."""
    device = root / "bus/pci/devices" / address
    device.mkdir(parents=True)
    config = bytearray(64)
    config[0:6] = bytes([0xB5, 0x10, 0x30, 0x90, 0x02, 0x00])
    config[0x10:0x14] = (0xFE000000).to_bytes(4, "little")
    config[0x18:0x1C] = (0xFE020000).to_bytes(4, "little")
    (device / "config").write_bytes(bytes(config))
    (device / "vendor").write_text("0x10b5\n")
    (device / "device").write_text("0x9030\n")
    (device / "resource").write_text(
        "0x00000000fe000000 0x00000000fe00007f 0x0000000000040200\n"
        "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
        "0x00000000fe020000 0x00000000fe021fff 0x0000000000040200\n")
    bridge = bytearray(0x80)
    bridge[0x00:0x04] = (0x0FFFE000).to_bytes(4, "little")  # LAS0RR: 0x2000 bytes of memory
    bridge[0x14:0x18] = (0x00000001).to_bytes(4, "little")  # LAS0BA: enabled at local address 0
    bridge[0x28:0x2C] = (0x00800000).to_bytes(4, "little")  # LAS0BRD: 32-bit, little-endian, no read-ahead
    (device / "resource0").write_bytes(bytes(bridge))
    masters = bytearray(0x2000)
    for number, control in (controls or {}).items():
        masters[MASTER_CONTROL[number]:MASTER_CONTROL[number] + 4] = control.to_bytes(4, "little")
    (device / "resource2").write_bytes(bytes(masters))
    return device


def control_word(device, number):
    """Master `number`'s CONTROL as the card's BAR2 file holds it now."""
    offset = MASTER_CONTROL[number]
    return int.from_bytes((device / "resource2").read_bytes()[offset:offset + 4], "little")
