# __init__.pyi: the types of the package mastertest.
import os
from collections.abc import Callable, Iterable
from types import TracebackType
from typing import Union

from . import frames as frames

FRAME_WORDS: int
FIFO_READ_WORDS: int
FIFO_EMPTY_WORD: int
CTRL_LOOPBACK: int
CTRL_HOLD: int

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
_Bytes = Union[bytes, bytearray, memoryview, Iterable[int]]
_Message = Union[str, I2cMessage]

class DeviceError(Exception):
    call: str
    status: int | None
    name: str | None
    text: str
    result: LoopResult | list[bytes] | None

class BusError(DeviceError):
    status: None
    name: None

class NackError(BusError):
    message: int
    byte: int
    address: int

class Status(int):
    ack: bool
    nack: bool
    bus_error: bool
    rx_overflow: bool
    tx_overflow: bool
    receiver_level: int
    emitter_level: int
    other_bits: int
    text: str

class LoopResult:
    @property
    def stopped(self) -> bool: ...
    @property
    def completed(self) -> int: ...
    @property
    def writes(self) -> int: ...
    @property
    def failed_calls(self) -> int: ...
    @property
    def first_failed_call(self) -> str | None: ...

class I2cMessage:
    @staticmethod
    def write(address: int, data: _Bytes) -> I2cMessage: ...
    @staticmethod
    def read(address: int, length: int) -> I2cMessage: ...
    @property
    def is_read(self) -> bool: ...
    @property
    def address(self) -> int: ...
    @property
    def length(self) -> int: ...
    @property
    def data(self) -> bytes: ...
    @property
    def text(self) -> str: ...

class JtagDevice:
    @property
    def tap(self) -> int: ...
    @property
    def irlen(self) -> int | None: ...
    @property
    def idcode(self) -> int | None: ...
    @property
    def bank(self) -> int | None: ...
    @property
    def code(self) -> int | None: ...
    @property
    def part(self) -> int | None: ...
    @property
    def version(self) -> int | None: ...

class Master:
    @property
    def number(self) -> int: ...
    @property
    def card(self) -> Card: ...
    def write(self, words: Iterable[int]) -> None: ...
    def read(self, count: int = 32) -> list[int]: ...
    def status(self) -> Status: ...
    def ctrl(self, value: int) -> None: ...
    def reset(self) -> None: ...
    def write_loop(
        self,
        words: Iterable[int],
        loops: int = 1,
        ms_per_loop: int = 1,
        reset_each_loop: bool = False,
        stop: Callable[[int], object] | None = None,
    ) -> LoopResult: ...
    def i2c_buffer_frame(self, data: Iterable[int]) -> list[int]: ...
    def tdi_buffer_frame(self, data: Iterable[int]) -> list[int]: ...
    def tms_buffer_frame(self, data: Iterable[int]) -> list[int]: ...
    def bus_clock(self, bus: str, hz: int | None = None) -> int: ...
    def i2c_scan(
        self, *, vcd: _Path | None = None, first: int = 0x08, last: int = 0x77, probe: str = "auto"
    ) -> list[int]: ...
    def i2c_transfer(self, *messages: _Message | Iterable[_Message], vcd: _Path | None = None) -> list[bytes]: ...
    def eeprom_read(
        self,
        type: str = "24c02",
        addr: int = 0x50,
        *,
        progress: Callable[[int, int], object] | None = None,
        vcd: _Path | None = None,
        offset: int = 0,
        size: int | None = None,
    ) -> bytes: ...
    def eeprom_write(
        self,
        data: _Bytes,
        type: str = "24c02",
        addr: int = 0x50,
        *,
        progress: Callable[[int, int], object] | None = None,
        vcd: _Path | None = None,
        offset: int = 0,
    ) -> None: ...
    def eeprom_verify(
        self,
        data: _Bytes,
        type: str = "24c02",
        addr: int = 0x50,
        *,
        progress: Callable[[int, int], object] | None = None,
        vcd: _Path | None = None,
        offset: int = 0,
    ) -> int | None: ...
    def i2c_get(
        self,
        addr: int,
        reg: int | None = None,
        mode: str | None = None,
        length: int = 32,
        *,
        all: bool = False,
        vcd: _Path | None = None,
    ) -> int | bytes: ...
    def i2c_set(
        self,
        addr: int,
        reg: int,
        value: int | _Bytes | None = None,
        mode: str | None = None,
        *,
        all: bool = False,
        vcd: _Path | None = None,
    ) -> None: ...
    def i2c_dump(
        self,
        addr: int,
        mode: str = "b",
        *,
        first: int = 0x00,
        last: int = 0xFF,
        all: bool = False,
        vcd: _Path | None = None,
    ) -> list[int | None]: ...
    def jtag_scan(self, *, vcd: _Path | None = None) -> list[JtagDevice]: ...

class Card:
    @property
    def position(self) -> str: ...
    @property
    def bus(self) -> int: ...
    @property
    def slot(self) -> int: ...
    @property
    def is_open(self) -> bool: ...
    def master(self, number: int) -> Master: ...
    def reset(self) -> None: ...

class Bench:
    def __init__(self, value: str = "") -> None: ...
    @property
    def value(self) -> str: ...
    @property
    def cards(self) -> list[Card]: ...
    def card(self, position: str) -> Card: ...
    @property
    def closed(self) -> bool: ...
    def close(self) -> None: ...
    def __enter__(self) -> Bench: ...
    def __exit__(
        self, kind: type[BaseException] | None, value: BaseException | None, traceback: TracebackType | None
    ) -> None: ...

def decode(words: Iterable[int]) -> str: ...
def decode_read(words: Iterable[int]) -> str: ...
