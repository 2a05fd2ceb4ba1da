# __init__.py: the package mastertest: benches, cards and masters over the
# operations core, the console's frames, the frame decoder, DeviceError.
"""Drive the mastertest bench from Python.

A bench is made from a MASTERTEST_BENCH value; its cards are found, each
is opened at its first use as mastertest-cli opens the card a command
works on, and each card's four masters take the console's operations:

    import mastertest
    bench = mastertest.Bench("")              # the simulated card at 00:0a.0
    master = bench.cards[0].master(1)
    master.write(mastertest.frames.i2c([0xA0, 0x00, 0x12, 0x34]))
    print(mastertest.decode_read(master.read()))
    print(master.status().text)

Every failed device call raises DeviceError with its .call, .status and
.name. The pytest plugin of this package gives each test its own bench as
the fixture `mastertest_bench` (option --mastertest-bench VALUE, or the
marker mastertest_bench(VALUE)). docs/python.md has a worked example.
"""
import sys as _sys

from . import _mastertest
from ._mastertest import (
    CTRL_HOLD,
    CTRL_LOOPBACK,
    FIFO_EMPTY_WORD,
    FIFO_READ_WORDS,
    FRAME_WORDS,
    Bench,
    BusError,
    Card,
    DeviceError,
    I2cMessage,
    JtagDevice,
    LoopResult,
    Master,
    NackError,
    decode,
    decode_read,
    frames,
)

__all__ = [
    "Bench", "Card", "Master", "Status", "LoopResult", "I2cMessage", "JtagDevice", "DeviceError", "BusError",
    "NackError", "frames", "decode", "decode_read",
    "FRAME_WORDS", "FIFO_READ_WORDS", "FIFO_EMPTY_WORD", "CTRL_LOOPBACK", "CTRL_HOLD",
]

# `import mastertest.frames` finds the extension's submodule.
_sys.modules[__name__ + ".frames"] = frames


class Status(int):
    """A master's status register (Master.status()): the word as an int, and
    what the decoder reads in it.

    Attributes: ack, nack, bus_error, rx_overflow, tx_overflow (bool);
    receiver_level, emitter_level (words in each FIFO); other_bits (bits
    with no meaning); text, the decoder's line, e.g.
    "401: ACK, receiver 4 words, emitter 0 words".
    """

    # The flags are decoded on first use: a status read that only compares
    # the number pays nothing for them.
    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        decoded = _mastertest._decode_status(int(self))
        self.__dict__.update(decoded)
        if name not in decoded:
            raise AttributeError(f"a Status has no attribute {name!r}")
        return decoded[name]

    def __repr__(self):
        return f"<mastertest.Status 0x{int(self):X}: {self.text}>"

    def __setattr__(self, name, value):
        raise AttributeError("a Status is read-only")


_mastertest._use_status_type(Status)


# pybind11 makes each method a built-in function bound to a capsule, which
# reads "<bound method PyCapsule.status of ...>" in a traceback or a pytest
# failure. Each public method and function of the extension is given a thin
# Python function in its place, named as it is reached: "Master.status",
# "frames.i2c". The docstring (with pybind11's signature line) stays.
def _named(builtin, qualname, module):
    def function(*args, **kwargs):
        return builtin(*args, **kwargs)

    function.__name__ = builtin.__name__
    function.__qualname__ = qualname
    function.__module__ = module
    function.__doc__ = builtin.__doc__
    function.__wrapped__ = builtin
    return function


def _name_methods(cls):
    for name, member in list(vars(cls).items()):
        if name.startswith("_"):
            continue
        if isinstance(member, staticmethod):
            setattr(cls, name, staticmethod(_named(member.__func__, f"{cls.__name__}.{name}", __name__)))
        elif type(member).__name__ == "instancemethod":
            setattr(cls, name, _named(member.__func__, f"{cls.__name__}.{name}", __name__))


def _name_functions(module, names, qualified):
    for name in names:
        setattr(module, name, _named(getattr(module, name), name, qualified))


for _class in (Bench, Card, Master, LoopResult, I2cMessage, JtagDevice):
    _name_methods(_class)
_name_functions(frames, [name for name in dir(frames) if not name.startswith("_")], __name__ + ".frames")
decode = _named(decode, "decode", __name__)
decode_read = _named(decode_read, "decode_read", __name__)
del _class
