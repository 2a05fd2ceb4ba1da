"""xvc_client.py: a reference client of Xilinx Virtual Cable 1.0, written
from the protocol alone, and the JTAG moves the tests make with it."""
import socket
import struct


class XvcClient:
    """One connection to an XVC server."""

    def __init__(self, port, host="127.0.0.1", timeout=10):
        self.sock = socket.create_connection((host, port), timeout=timeout)

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def read_exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionError(f"the server closed after {len(data)} of {count} bytes")
            data += chunk
        return data

    def getinfo(self):
        """The server's answer, "xvcServer_v1.0:<bytes>\\n", as (version, largest vector in bytes)."""
        self.sock.sendall(b"getinfo:")
        line = b""
        while not line.endswith(b"\n"):
            chunk = self.sock.recv(1)
            if not chunk:
                raise ConnectionError("the server closed in its getinfo answer")
            line += chunk
        version, size = line.decode("ascii").strip().split(":")
        return version, int(size)

    def settck(self, period_ns):
        """Asks for a TCK period; gives the period the server set."""
        self.sock.sendall(b"settck:" + struct.pack("<I", period_ns))
        return struct.unpack("<I", self.read_exactly(4))[0]

    @staticmethod
    def shift_request(bits, tms, tdi):
        size = (bits + 7) // 8
        return b"shift:" + struct.pack("<I", bits) + tms.to_bytes(size, "little") + tdi.to_bytes(size, "little")

    def shift(self, bits, tms, tdi):
        """Clocks `bits` TCK cycles, TMS and TDI bit i from bit i of the
        ints; gives TDO as an int, bit i sampled in cycle i."""
        self.sock.sendall(self.shift_request(bits, tms, tdi))
        return int.from_bytes(self.read_exactly((bits + 7) // 8), "little")


def bits_of(values):
    """[1, 0, 1] as the int with bit i = values[i]."""
    return sum(1 << i for i, v in enumerate(values) if v)


class Tap:
    """JTAG moves over an XVC client, from Test-Logic-Reset; `step` bits
    per shift request at most (1 and 7 cut every move into small shifts)."""

    def __init__(self, client, step=None):
        self.client = client
        self.step = step

    def clock(self, tms_bits, tdi_bits):
        """TMS and TDI as lists of 0/1; gives TDO as a list."""
        out = []
        step = self.step or max(1, len(tms_bits))
        for at in range(0, len(tms_bits), step):
            tms = tms_bits[at:at + step]
            tdi = tdi_bits[at:at + step]
            tdo = self.client.shift(len(tms), bits_of(tms), bits_of(tdi))
            out += [(tdo >> i) & 1 for i in range(len(tms))]
        return out

    def reset(self):
        """Test-Logic-Reset, then Run-Test/Idle."""
        self.clock([1, 1, 1, 1, 1, 0], [0] * 6)

    def scan(self, ir, tdi_bits):
        """From Run-Test/Idle: a DR scan (ir=False) or an IR scan of
        len(tdi_bits) bits, back to Run-Test/Idle; gives TDO."""
        head = [1, 0, 0] if not ir else [1, 1, 0, 0]
        count = len(tdi_bits)
        tms = head + [0] * (count - 1) + [1, 1, 0]
        tdi = [0] * len(head) + tdi_bits + [0, 0]
        return self.clock(tms, tdi)[len(head):len(head) + count]
