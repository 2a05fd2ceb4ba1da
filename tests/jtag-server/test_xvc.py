# test_xvc.py: jtag-server --xvc through the reference client on a
# simulated chain of two TAPs: what a reset leaves in the chain read in
# vectors of 1 bit, 7 bits and whole scans, the IR lengths from the capture
# pattern, the BYPASS chain, the largest vector, settck; and bad input,
# which ends its connection and never the server.
import random
import socket
import struct
import time

import pytest

from xvc_client import Tap, XvcClient, bits_of

CHAIN = ("0362D093/6", "4BA00477/4")
IDCODES = [0x0362D093, 0x4BA00477]
IR_LENGTHS = [6, 4]


def ir_lengths(tap):
    """IR lengths from the capture pattern (0...01 in each): ones shifted
    in behind the captured bits; each 1 before them starts a TAP's IR."""
    out = tap.scan(True, [1] * 32)
    end = len(out)
    while end > 0 and out[end - 1] == 1:
        end -= 1
    starts = [i for i in range(end) if out[i] == 1]
    return [b - a for a, b in zip(starts, starts[1:] + [end])]


def bypass_length(tap):
    """TAPs between TDI and TDO with every IR all ones: where a 1 fed after
    the BYPASS bits comes out."""
    tap.scan(True, [1] * 32)
    out = tap.scan(False, [1] + [0] * 15)
    return out.index(1)


@pytest.mark.parametrize("step", [1, 7, None], ids=["1-bit", "7-bit", "whole"])
def test_chain_read_in_vectors_of_any_size(server, step):
    xvc = server("--xvc", chain=CHAIN)
    with XvcClient(xvc.port) as client:
        tap = Tap(client, step)
        tap.reset()
        out = tap.scan(False, [0] * 64)
        assert [bits_of(out[0:32]), bits_of(out[32:64])] == IDCODES
        assert ir_lengths(tap) == IR_LENGTHS
        assert bypass_length(tap) == len(CHAIN)


def test_getinfo_and_the_largest_vector(server):
    xvc = server("--xvc", chain=CHAIN)
    with XvcClient(xvc.port) as client:
        version, size = client.getinfo()
        assert (version, size) == ("xvcServer_v1.0", 2048)
        tap = Tap(client)
        tap.reset()
        tap.scan(True, [1] * 10)
        tap.clock([1, 0, 0], [0, 0, 0])  # Shift-DR
        # BYPASS everywhere: TDI comes out two clocks late, behind the two
        # captured zeros.
        rng = random.Random(7)
        bits = 8 * size
        tdi = rng.getrandbits(bits)
        tdo = client.shift(bits, 0, tdi)
        assert tdo == (tdi << 2) & ((1 << bits) - 1)
        # A shift of no bits has no answer; the connection goes on.
        client.sock.sendall(XvcClient.shift_request(0, 0, 0))
        assert client.getinfo() == (version, size)


@pytest.mark.parametrize("asked, held", [
    (1000, 1000),           # 1 MHz
    (100, 100),             # 10 MHz
    (166, 166),             # 6.02 MHz, openFPGALoader's default
    (0, 20),                # the fastest: 50 MHz
    (10, 20),               # faster than the master: its fastest
    (1000000, 1000000),     # 1 kHz, its slowest
    (5000000, 1000000),     # slower than the master: its slowest
    (0xFFFFFFFF, 1000000),
])
def test_settck_sets_the_nearest_clock(server, asked, held):
    xvc = server("--xvc", chain=CHAIN)
    with XvcClient(xvc.port) as client:
        assert client.settck(asked) == held
        # The clock the master holds now: a second settck of what it said
        # keeps it.
        assert client.settck(held) == held


def shift_header(bits):
    return b"shift:" + struct.pack("<I", bits)


BAD_INPUT = {
    "unknown-command": (b"hello:", 'unknown request "h"'),
    "misspelt-getinfo": (b"getinfo;", 'unknown request "getinfo;"'),
    "binary-garbage": (b"\x00\xff", 'unknown request "\\x00"'),
    "larger-than-getinfo": (shift_header(2048 * 8 + 1) + b"\0" * 4098,
                            "a shift of 16385 bits: the largest vector is 2048 bytes"),
    # Two TMS and two TDI bytes for 8 bits: the shift takes one of each,
    # the rest cannot be a request.
    "bytes-beyond-the-bit-count": (shift_header(8) + b"\x1f\x1f\x00\x00",
                                   "right after a shift of 8 bits: were its TMS and TDI vectors longer"),
}


@pytest.mark.parametrize("case", BAD_INPUT)
def test_bad_input_ends_the_connection_not_the_server(server, case):
    request, said = BAD_INPUT[case]
    xvc = server("--xvc", chain=CHAIN)
    with XvcClient(xvc.port) as client:
        client.sock.sendall(request)
        rest = b""
        while True:
            chunk = client.sock.recv(100)
            if not chunk:
                break
            rest += chunk
        # The shift before the bad bytes is answered (TDO high in
        # Test-Logic-Reset); nothing else is.
        assert rest == (b"\xff" if case == "bytes-beyond-the-bit-count" else b"")
    assert said in xvc.wait_for(" dropped: ")
    with XvcClient(xvc.port) as client:
        assert client.getinfo() == ("xvcServer_v1.0", 2048)


def test_a_shift_shorter_than_its_bit_count_is_dropped_after_5_s(server):
    xvc = server("--xvc", chain=CHAIN)
    with XvcClient(xvc.port, timeout=20) as client:
        started = time.monotonic()
        client.sock.sendall(shift_header(16) + b"\x00\x00")
        assert client.sock.recv(10) == b""
        assert 4.5 < time.monotonic() - started < 10
    assert "dropped: it stopped for 5 s in a shift of 16 bits with 2 of its 4 TMS and TDI bytes" in xvc.stderr()


def test_a_client_that_leaves_mid_vector(server):
    xvc = server("--xvc", chain=CHAIN)
    with XvcClient(xvc.port) as client:
        client.sock.sendall(shift_header(64) + b"\xff" * 5)
    xvc.wait_for("left in a shift of 64 bits with 5 of its 16 TMS and TDI bytes (0 shifts")
    with XvcClient(xvc.port) as client:
        tap = Tap(client)
        tap.reset()
        assert bits_of(tap.scan(False, [0] * 32)) == IDCODES[0]
