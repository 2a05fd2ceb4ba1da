# test_frames.py: mastertest.frames gives the words of mastertest-cli's frame
# commands for the same inputs, refuses what they refuse, and decode()
# gives the decoder's text.
import pytest

import mastertest
from conftest import words_of
from mastertest import frames

CASES = [
    ("i2c", frames.i2c, [0xA0, 0x00, 0x12, 0x34]),
    ("i2c", frames.i2c, [0xA0]),
    ("i2c", frames.i2c, []),
    ("i2c", frames.i2c, list(range(50))),
    ("tdi", frames.tdi, [0x00, 0xFF]),
    ("tdi", frames.tdi, list(range(0, 250, 5))),
    ("tms", frames.tms, [0x1F, 0x02]),
    ("tms", frames.tms, []),
]


@pytest.mark.parametrize("command, build, data", CASES)
def test_frames_equal_the_tools(tool, command, build, data):
    (built,) = tool(" ".join([command] + [f"{byte:02X}" for byte in data]))
    assert build(data) == words_of(built)
    assert build(bytes(data)) == words_of(built)


@pytest.mark.parametrize("count", [0, 1, 2, 16, 111])
def test_i2c_buffer_read_equals_the_tools(tool, count):
    (built,) = tool(f"i2c-read {count}")
    assert frames.i2c_buffer_read(count) == words_of(built)


def test_the_length_patch_is_in_word_1():
    assert frames.i2c([0xA0, 0x00, 0x12])[1] >> 8 == 2  # n - 1
    assert frames.tdi([0x00, 0x00, 0x00])[1] >> 8 == 0x103  # n | 0x100


@pytest.mark.parametrize("call, error, message", [
    (lambda: frames.i2c(range(51)), ValueError, "i2c: more than 50 bytes"),
    (lambda: frames.tdi([0x100]), ValueError, "tdi: byte 0 is 256, outside 0 to 255"),
    (lambda: frames.tms([-1]), ValueError, "tms: byte 0 is -1, outside 0 to 255"),
    (lambda: frames.i2c(["A0"]), TypeError, "i2c: byte 0 is str, not an int"),
    (lambda: frames.i2c_buffer_read(-1), ValueError, "count is -1"),
    (lambda: mastertest.decode([1 << 32]), ValueError, "word 0 is 4294967296"),
])
def test_values_that_do_not_fit_are_refused_by_name(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_a_read_of_more_than_a_frame_holds_is_the_librarys_refusal():
    with pytest.raises(mastertest.DeviceError) as refused:
        frames.i2c_buffer_read(112)
    assert (refused.value.call, refused.value.status, refused.value.name) == ("I2cBufferRead", 0x206, "INVALID_ARG")


def test_decode_gives_the_decoders_text(tool):
    (built,) = tool("i2c A0 00 12 34 --decode")
    assert mastertest.decode(frames.i2c([0xA0, 0x00, 0x12, 0x34])).splitlines() == built["decoded"]
    assert mastertest.decode_read([0x1C0000A0, 0x1C000134, 0xFFFFFFFF]) == \
        "1C0000A0 A0 ACK\n1C000134 34 NACK\nFFFFFFFF empty\n"
