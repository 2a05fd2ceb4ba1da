# test_server_faults.py: jtag-server against abusive clients, in both
# protocols: a client that half-closes after a burst gets every reply; a
# second client is refused at once while the first does not read; a listen
# address beyond loopback is warned of; --idle ends a silent client.
import random
import socket
import threading
import time

import pytest

from xvc_client import XvcClient

# remote_bitbang: in Test-Logic-Reset TDO reads high, so every read 'R'
# answers '1'. XVC: a shift with TMS high stays there: all ones.
PROTOCOLS = {
    "remote_bitbang": [],
    "xvc": ["--xvc"],
}


def burst(protocol, rng, count):
    """`count` requests and the replies they must give."""
    if protocol == "remote_bitbang":
        return b"R" * count, b"1" * count
    requests, replies = b"", b""
    for _ in range(count):
        bits = rng.randint(1, 40)
        ones = (1 << bits) - 1
        requests += XvcClient.shift_request(bits, ones, rng.getrandbits(bits))
        replies += ones.to_bytes((bits + 7) // 8, "little")
    return requests, replies


def read_to_end(sock):
    data = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_a_half_closed_client_gets_every_reply(server, protocol):
    run = server(*PROTOCOLS[protocol])
    rng = random.Random(30)
    sessions = [1000] + [rng.randint(1, 300) for _ in range(40)]
    for count in sessions:
        requests, replies = burst(protocol, rng, count)
        with socket.create_connection(("127.0.0.1", run.port), timeout=20) as sock:
            # Sent in random pieces, as a client's writes come.
            at = 0
            while at < len(requests):
                step = rng.randint(1, 2000)
                sock.sendall(requests[at:at + step])
                at += step
            sock.shutdown(socket.SHUT_WR)
            got = read_to_end(sock)
        assert len(got) == len(replies), f"{count} requests"
        assert got == replies


def test_bytes_after_quit_do_not_cost_the_replies_before_it(server):
    run = server()
    with socket.create_connection(("127.0.0.1", run.port), timeout=20) as sock:
        sock.sendall(b"R" * 5000 + b"Q" + b"0" * 100000)
        assert read_to_end(sock) == b"1" * 5000


class Flooder:
    """A client that floods requests whose replies it never reads, until
    the server can send no more (its own writes then stall too)."""

    def __init__(self, port, protocol):
        request = b"R" * 65536 if protocol == "remote_bitbang" else b"getinfo:" * 8192
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.sock.connect(("127.0.0.1", port))
        self.sock.settimeout(30)
        self.stopped = threading.Event()

        def flood():
            try:
                while True:
                    self.sock.sendall(request)
            except OSError:
                pass
            self.stopped.set()

        self.thread = threading.Thread(target=flood, daemon=True)
        self.thread.start()
        time.sleep(1.5)
        assert not self.stopped.is_set(), "the server stopped reading the first client's requests early"

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)  # ends a sendall that waits
        except OSError:
            pass  # the server has closed it already
        self.thread.join(timeout=30)
        self.sock.close()


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_a_second_client_is_refused_at_once_while_the_first_does_not_read(server, protocol):
    run = server(*PROTOCOLS[protocol])
    first = Flooder(run.port, protocol)
    try:
        started = time.monotonic()
        with socket.create_connection(("127.0.0.1", run.port), timeout=10) as second:
            try:
                assert second.recv(100) == b""
            except ConnectionResetError:
                pass
        assert time.monotonic() - started < 2
        run.wait_for("refused: one client at a time")
    finally:
        first.close()


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_sigterm_ends_the_server_while_its_client_does_not_read(server, protocol):
    run = server(*PROTOCOLS[protocol])
    first = Flooder(run.port, protocol)
    try:
        started = time.monotonic()
        run.stop()
        assert time.monotonic() - started < 3
        assert "a signal came while it did not read its replies" in run.stderr()
    finally:
        first.close()


@pytest.mark.parametrize("address, warned", [
    ("127.0.0.1", False),
    ("127.0.0.2", False),
    ("::1", False),
    ("0.0.0.0", True),
    ("::", True),
])
def test_a_listen_address_beyond_loopback_is_warned_of(server, address, warned):
    run = server("--listen", address)
    said = run.wait_for("one client at a time; Ctrl+C ends")
    assert ("warning:" in said and "reachable from beyond this machine" in said) == warned, said


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_idle_ends_a_silent_client_and_keeps_a_busy_one(server, protocol):
    run = server(*PROTOCOLS[protocol], "--idle", "1")
    with socket.create_connection(("127.0.0.1", run.port), timeout=10) as busy:
        # One request every 0.4 s for 2.4 s: never idle for a second.
        request, reply = (b"R", b"1") if protocol == "remote_bitbang" else (b"getinfo:", b"xvcServer_v1.0:2048\n")
        for _ in range(6):
            busy.sendall(request)
            got = b""
            while len(got) < len(reply):
                got += busy.recv(100)
            assert got == reply
            time.sleep(0.4)
    run.wait_for(" left (")
    with socket.create_connection(("127.0.0.1", run.port), timeout=10) as silent:
        started = time.monotonic()
        assert silent.recv(100) == b""
        assert 0.9 < time.monotonic() - started < 3
    run.wait_for("ended: it sent nothing for 1 s (--idle)")
