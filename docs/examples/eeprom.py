#!/usr/bin/python3
"""Writes 12 34 at address 0 of the EEPROM behind master 1 of a card, reads
them back through the I2C buffer, and prints what the receiver FIFO gave:
the first worked example of docs/bench.md, driven from Python through the
two device libraries' C interfaces (ctypes), as docs/python.md explains.

The libraries are found with pkg-config (the "mastertest" package), or in
the folders MASTERTEST_LIBDIR names (colon-separated, as in a build tree).
"""

import argparse
import ctypes
import os
import subprocess
import sys

PLX_STATUS_OK = 0x200
DALVO_FRAME_WORDS = 256
DALVO_FIFO_READ_WORDS = 32
DALVO_FIFO_EMPTY_WORD = 0xFFFFFFFF
DALVO_I2C_MODE_EEPROM = 64


class DeviceLocation(ctypes.Structure):
    _fields_ = [("deviceId", ctypes.c_uint32), ("vendorId", ctypes.c_uint32), ("busNumber", ctypes.c_uint32),
                ("slotNumber", ctypes.c_uint32), ("serialNumber", ctypes.c_char * 12)]


class MasterDescriptor(ctypes.Structure):
    _fields_ = [("opaque", ctypes.c_uint32 * 6)]


class BufferRef(ctypes.Structure):
    _fields_ = [("master", ctypes.POINTER(MasterDescriptor)), ("option", ctypes.c_uint8)]


Words = ctypes.c_uint32 * DALVO_FRAME_WORDS


def library_folders():
    listed = os.environ.get("MASTERTEST_LIBDIR")
    if listed:
        return listed.split(":")
    found = subprocess.run(["pkg-config", "--variable=libdir", "mastertest"], capture_output=True, text=True)
    if found.returncode != 0:
        sys.exit("eeprom.py: the mastertest libraries are not installed (pkg-config mastertest), "
                 "and MASTERTEST_LIBDIR is not set")
    return [found.stdout.strip()]


def load(name):
    for folder in library_folders():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return ctypes.CDLL(path)
    sys.exit(f"eeprom.py: {name} is in none of {library_folders()}")


plx = load("libPlxApi.so")
dalvo = load("libDalvo.so")

Status = ctypes.c_uint32
plx.PlxStatusText.argtypes = [Status]
plx.PlxStatusText.restype = ctypes.c_char_p
plx.PlxPciDeviceOpen.argtypes = [ctypes.POINTER(DeviceLocation), ctypes.POINTER(ctypes.c_void_p)]
plx.PlxPciDeviceOpen.restype = Status
master_p = ctypes.POINTER(MasterDescriptor)
for name, args in [("VizuvaduridInit", [master_p, ctypes.c_int32, ctypes.c_void_p]),
                   ("VizuvaduridReset", [master_p]),
                   ("VizuvaduridEmitterFIFOWrite", [master_p, ctypes.POINTER(ctypes.c_uint32), ctypes.c_int32]),
                   ("VizuvaduridReceiverFIFORead", [master_p, ctypes.POINTER(ctypes.c_uint32), ctypes.c_int32]),
                   ("VizuvaduridStatusRead", [master_p, ctypes.POINTER(ctypes.c_uint32)]),
                   ("I2cBufferRead", [ctypes.POINTER(BufferRef), ctypes.c_int32, ctypes.POINTER(ctypes.c_uint32),
                                      ctypes.c_uint32])]:
    getattr(dalvo, name).argtypes = args
    getattr(dalvo, name).restype = Status
dalvo.I2ctoDalvo.argtypes = [ctypes.POINTER(ctypes.c_uint8), ctypes.POINTER(ctypes.c_uint32), ctypes.c_int32]
dalvo.I2ctoDalvo.restype = ctypes.c_int32


def check(status, call):
    if status != PLX_STATUS_OK:
        sys.exit(f"eeprom.py: {call}: 0x{status:X} ({plx.PlxStatusText(status).decode()})")


def send_i2c(master, data):
    """The I2C frame of `data` (the address byte first) to the emitter FIFO."""
    words = Words()
    count = dalvo.I2ctoDalvo((ctypes.c_uint8 * len(data))(*data), words, len(data))
    check(dalvo.VizuvaduridEmitterFIFOWrite(master, words, count), "VizuvaduridEmitterFIFOWrite")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-s", default="00:0a", help="the card, BB:SS in hexadecimal (default 00:0a)")
    bus, slot = (int(part, 16) for part in parser.parse_args().s.split(":"))

    location = DeviceLocation(0x9030, 0x10B5, bus, slot, b"")
    handle = ctypes.c_void_p()
    check(plx.PlxPciDeviceOpen(ctypes.byref(location), ctypes.byref(handle)), "PlxPciDeviceOpen")
    master = MasterDescriptor()
    check(dalvo.VizuvaduridInit(ctypes.byref(master), 1, handle), "VizuvaduridInit")
    check(dalvo.VizuvaduridReset(ctypes.byref(master)), "VizuvaduridReset")

    send_i2c(ctypes.byref(master), [0xA0, 0x00, 0x12, 0x34])  # write 12 34 at address 0
    status = ctypes.c_uint32()
    check(dalvo.VizuvaduridStatusRead(ctypes.byref(master), ctypes.byref(status)), "VizuvaduridStatusRead")
    print(f"status {status.value:02X}")

    send_i2c(ctypes.byref(master), [0xA0, 0x00])  # the address pointer back to 0
    words = Words()
    ref = BufferRef(ctypes.pointer(master), 0)
    check(dalvo.I2cBufferRead(ctypes.byref(ref), DALVO_I2C_MODE_EEPROM, words, 2), "I2cBufferRead")
    count = 2 + (9 * 2 + 11 + 3) // 4  # 2 + ceil((9N + 11) / 4) words for N bytes
    check(dalvo.VizuvaduridEmitterFIFOWrite(ctypes.byref(master), words, count), "VizuvaduridEmitterFIFOWrite")

    back = (ctypes.c_uint32 * DALVO_FIFO_READ_WORDS)()
    check(dalvo.VizuvaduridReceiverFIFORead(ctypes.byref(master), back, DALVO_FIFO_READ_WORDS),
          "VizuvaduridReceiverFIFORead")
    for word in back:
        if word == DALVO_FIFO_EMPTY_WORD:
            break
        # 1C00 + the slot's nine levels: the byte, and bit 8 high for NACK.
        print(f"{word:08X} {word & 0xFF:02X} {'NACK' if word & 0x100 else 'ACK'}")


if __name__ == "__main__":
    main()
