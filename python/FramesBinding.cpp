// FramesBinding.cpp: mastertest.frames, the console's frames as the
// command-line tool builds them (ops/Frames.h), and mastertest.decode and
// decode_read, the decoder's text (decode/FrameDecoder.h).
#include <array>
#include <span>
#include <string>
#include <vector>

#include "decode/FrameDecoder.h"
#include "ops/Frames.h"
#include "python/Benches.h"
#include "python/Bindings.h"
#include "python/DeviceError.h"
#include "python/DeviceLock.h"
#include "python/Values.h"

namespace py = pybind11;

namespace mtpy {

namespace {

using Frame = std::array<std::uint32_t, DALVO_FRAME_WORDS>;

// Turns a build's outcome into the Python result: a refused buffer call becomes a DeviceFailure,
// otherwise the frame's kept words become a list. Making the list needs the GIL.
py::list WordsOf(const Frame &frame, const ops::BuiltFrame &built)
{
    if (built.BufferFailed())
        throw DeviceFailure{built.bufferCallName, built.bufferStatus, {}};
    // The array has a fixed size; the words past `kept` are not part of the frame and are left
    // off.
    return ListOf(frame.data(), static_cast<std::size_t>(built.words.kept));
}

py::list I2c(const py::iterable &data)
{
    const ByteList list = ByteListOf(data, "i2c");
    Frame frame{};
    // `frame` is passed by reference and read only inside WordsOf, after the build has filled it,
    // so the order in which the two arguments are evaluated does not matter.
    return WordsOf(frame, ops::BuildI2cFrame(frame, list));
}

// Shared by tdi and tms: `line` picks both the label given to ByteListOf and the kind of frame
// built.
py::list Jtag(const py::iterable &data, ops::JtagLine line)
{
    const ByteList list = ByteListOf(data, line == ops::JtagLine::Tdi ? "tdi" : "tms");
    Frame frame{};
    return WordsOf(frame, ops::BuildJtagFrame(frame, line, list));
}

// The buffer read's frame comes from the master library, which builds it
// only for an initialised master: a simulated bench of the module's own,
// made on first use and kept for the process (it holds no state that a
// build changes).
py::list I2cBufferRead(const py::int_ &count)
{
    const std::uint32_t bytes = Word(count, "count");
    static auto *own = new BenchState("");
    Frame frame{};
    ops::BuiltFrame built;
    {
        const DeviceCall call;
        own->OpenOnFirstUse(0);
        const std::optional<ops::MasterRef> master = own->Cards().Master(0, 1);
        if (!master)
            throw DeviceFailure{"PlxPciDeviceOpen", own->Cards().OpenStatus(0), "the frames' own simulated card"};
        built = ops::ReadI2cBuffer(frame, *master, bytes, own->Ref());
    }
    return WordsOf(frame, built);
}

// Each line gets its newline, the last one too, so a printed result ends cleanly; no lines give an
// empty string.
std::string Lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

} // namespace

void BindFrames(py::module_ &module)
{
    py::module_ frames = module.def_submodule("frames", R"(The console's frames, as lists of 32-bit words.

Each function gives the same words as the matching mastertest-cli command
(i2c, i2c-read, tdi, tms) and the console's button: the conversion of the
master library with the console's length patch in word 1. A byte list holds
at most 50 bytes. See docs/frames.md for the format.)");
    // By the formula below, the two bytes of the example make 2 + ceil(20 / 4) = 7 words, and the
    // limit of 50 bytes makes 2 + ceil(452 / 4) = 115.
    frames.def("i2c", &I2c, py::arg("data"), R"(The I2C write frame of `data`, the address byte first.

`data` is bytes or an iterable of ints 0-255 (at most 50). The frame is
2 + ceil((9n + 2) / 4) words; word 1 carries (n - 1) << 8.

>>> [f"{w:08X}" for w in mastertest.frames.i2c(b"\xa0\x00")][:2]
['DA010005', '00000102'])");
    // At the top count of 111 the formula gives 2 + ceil(1010 / 4) = 255 words; a count of 0 still
    // gives 2 + ceil(11 / 4) = 5.
    frames.def("i2c_buffer_read", &I2cBufferRead, py::arg("count"),
               R"(The frame that reads `count` bytes (0-111) of the EEPROM through the I2C buffer.

It is 2 + ceil((9 count + 11) / 4) words; writing it to a master's emitter
FIFO does the read. Above 111 bytes the master library refuses:
DeviceError('I2cBufferRead', INVALID_ARG).)");
    frames.def(
        "tdi", [](const py::iterable &data) { return Jtag(data, ops::JtagLine::Tdi); }, py::arg("data"),
        "The JTAG TDI frame of `data` (at most 50 bytes): 2 + 2n words, word 1\n"
        "carrying (n | 0x100) << 8.");
    frames.def(
        "tms", [](const py::iterable &data) { return Jtag(data, ops::JtagLine::Tms); }, py::arg("data"),
        "The JTAG TMS frame of `data` (at most 50 bytes): 2 + 2n words, word 1\n"
        "carrying (n | 0x100) << 8.");

    module.def(
        "decode",
        [](const py::iterable &words) {
            const std::vector<std::uint32_t> list = WordsOf(words);
            return Lines(decode::DescribeFrameWords(list));
        },
        py::arg("words"),
        R"(What frame words do on the bus, as mastertest-cli -d and the Bus log write it.

One line per frame or idle run, e.g.
"words 0-11: I2C write, 4 bytes: S A0 W ack? 00 ack? 12 ack? 34 ack? P".)");
    module.def(
        "decode_read",
        [](const py::iterable &words) {
            const std::vector<std::uint32_t> list = WordsOf(words);
            return Lines(decode::DescribeReadBack(list));
        },
        py::arg("words"),
        R"(What receiver FIFO words say, one line each: "1C0000A0 A0 ACK",
"7D0000FF TDO FF", a run of empty words at the end as "FFFFFFFF x 28 empty".)");
}

} // namespace mtpy
