// BenchBinding.cpp: mastertest.Bench, Card, Master and LoopResult: a bench
// from a MASTERTEST_BENCH value, its cards, and the direct operations of
// ops/ (MasterOperations.h, Frames.h, FifoLoop.h) on a master, each raising
// DeviceError when its device call fails.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "decode/FrameDecoder.h"
#include "ops/CardSelection.h"
#include "ops/Frames.h"
#include "ops/MasterOperations.h"
#include "ops/PciIds.h"
#include "python/Benches.h"
#include "python/Bindings.h"
#include "python/DeviceError.h"
#include "python/DeviceLock.h"
#include "python/FifoLoopBinding.h"
#include "python/Values.h"

namespace py = pybind11;

namespace mtpy {

namespace {

// mastertest.Status, the int subclass of mastertest/__init__.py, given at
// import; kept for the process.
PyObject *g_statusType = nullptr;

// Takes the shared pointer rather than a plain reference because each Card copies it.
// BenchState::Close() leaves the card set in place, so a closed bench still lists its cards.
std::vector<Card> CardsOf(const std::shared_ptr<BenchState> &bench)
{
    std::vector<Card> cards;
    for (std::uint32_t i = 0; i < bench->Cards().Count(); ++i)
        cards.push_back(Card{bench, i});
    return cards;
}

// The card at `position`, in any form the tool's -s takes.
Card CardAt(const std::shared_ptr<BenchState> &bench, const std::string &position)
{
    const ops::Selection chosen = ops::ChooseCard(bench->Cards(), PositionOf(position));
    if (chosen.refusal)
        throw py::key_error(chosen.refusal->Said(""));
    return Card{bench, chosen.card};
}

std::string CardRepr(const Card &card)
{
    return "<mastertest.Card " + card.Position() + (card.Record().deviceId == kPlx9030DeviceId ? "" : " (not a 9030)") + ">";
}

using BufferFrame = ops::BuiltFrame (*)(ops::FrameBuffer, const ByteList &, const std::optional<ops::MasterRef> &,
                                        BufferRef &);

// A buffer frame of the console's "Wr/ ... Buf" buttons: the master's
// buffer written, then the frame built.
py::list BuildBufferFrame(const Master &master, const py::iterable &data, const char *what, BufferFrame build)
{
    // The iterable is drained before anything else, since it may run Python code: an exception
    // from it, or a refused byte, leaves the master's buffer as it was.
    const ByteList list = ByteListOf(data, what);
    BenchState &bench = *master.card.bench;
    ops::BuiltFrame built;
    {
        const DeviceCall call;
        // Ref() looks the master up at this call and throws when its card is not open. The frame
        // and the buffer argument are the bench's own scratch, one pair for all its cards and
        // masters, not one for each master.
        built = build(bench.Frame(), list, master.Ref(), bench.Ref());
    }
    // The failure names the buffer call and its status, and is thrown after the DeviceCall scope
    // has ended. No words are returned then, so a caller does not get a frame that refers to a
    // buffer whose writing failed.
    if (built.BufferFailed())
        throw DeviceFailure{built.bufferCallName, built.bufferStatus, {}};
    // The scratch array is built into again by the next buffer frame of the same bench, so its
    // first `kept` words leave as a Python list and not as a view of the array.
    return ListOf(bench.Frame().data(), static_cast<std::size_t>(built.words.kept));
}

// Gives BuildI2cBufferFrame the BufferFrame signature, so that BuildBufferFrame can take it as a
// plain function pointer.
ops::BuiltFrame I2cBuffer(ops::FrameBuffer frame, const ByteList &list, const std::optional<ops::MasterRef> &master,
                          BufferRef &ref)
{
    return ops::BuildI2cBufferFrame(frame, list, master, ref);
}

// The JTAG builder needs one argument more than BufferFrame has, the line. As a template parameter
// it is fixed in each instantiation, which leaves a function of the plain BufferFrame type for TDI
// and another for TMS.
template <ops::JtagLine line>
ops::BuiltFrame JtagBuffer(ops::FrameBuffer frame, const ByteList &list, const std::optional<ops::MasterRef> &master,
                           BufferRef &ref)
{
    return ops::BuildJtagBufferFrame(frame, line, list, master, ref);
}

void BindLoopResult(py::module_ &module)
{
    py::class_<ops::LoopCounts>(module, "LoopResult", "What a FIFO write loop did (Master.write_loop).")
        .def_readonly("stopped", &ops::LoopCounts::stopped, "True when the stop callback or Ctrl+C ended it.")
        .def_readonly("completed", &ops::LoopCounts::completed, "Loops whose write step ran.")
        .def_readonly("writes", &ops::LoopCounts::writes, "FIFO writes made.")
        .def_readonly("failed_calls", &ops::LoopCounts::failedCalls, "Device calls that failed.")
        .def_property_readonly(
            "first_failed_call",
            [](const ops::LoopCounts &counts) -> py::object {
                // A null pointer stands for a run without failed calls and has to become None
                // here, because py::str would read the pointer as text.
                if (counts.firstFailedCall == nullptr)
                    return py::none();
                return py::str(counts.firstFailedCall);
            },
            "The first call that failed ('PlxPciBoardReset', 'VizuvaduridEmitterFIFOWrite'), or None.")
        .def("__repr__", [](const ops::LoopCounts &counts) {
            // The last two parts appear only when they say something: three writes without trouble
            // read "completed=3 writes=3", and a stopped run adds " stopped".
            return "<mastertest.LoopResult completed=" + std::to_string(counts.completed) +
                   " writes=" + std::to_string(counts.writes) + (counts.stopped ? " stopped" : "") +
                   (counts.failedCalls > 0 ? " failed_calls=" + std::to_string(counts.failedCalls) : "") + ">";
        });
}

void DefineMaster(py::class_<Master> &master)
{
    master.def_readonly("number", &Master::number, "1 to 4.")
        .def_readonly("card", &Master::card, "The card it belongs to.")
        .def(
            "write",
            [](const Master &master, const py::iterable &words) {
                const std::vector<std::uint32_t> list = FrameWordsOf(words, "write");
                const DeviceCall call;
                Check("VizuvaduridEmitterFIFOWrite",
                      ops::WriteFrame(master.Ref(), {list.data(), static_cast<std::int64_t>(list.size())}));
            },
            py::arg("words"),
            R"(Writes the frame `words` (1 to 256 words) to the emitter FIFO, once.

A list of more than 256 words raises ValueError before any device call;
an empty one is refused by the library: DeviceError('VizuvaduridEmitterFIFOWrite',
INVALID_ARG).)")
        .def(
            "read",
            [](const Master &master, const py::int_ &count) {
                const std::uint32_t words = Word(count, "count");
                if (words > DALVO_FIFO_READ_WORDS)
                    throw py::value_error("count is " + std::to_string(words) + ": a read takes 0 to " +
                                          std::to_string(DALVO_FIFO_READ_WORDS) + " words");
                std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> read{};
                {
                    const DeviceCall call;
                    Check("VizuvaduridReceiverFIFORead",
                          ops::ReadReceiver(master.Ref(), std::span<std::uint32_t>(read.data(), words)));
                }
                return ListOf(read.data(), words);
            },
            py::arg("count") = static_cast<int>(DALVO_FIFO_READ_WORDS),
            R"(Takes `count` words (0 to 32) from the receiver FIFO; an empty FIFO reads
0xFFFFFFFF. mastertest.decode_read() says what they mean.)")
        .def(
            "status",
            [](const Master &master) {
                std::uint32_t value = 0;
                {
                    const DeviceCall call;
                    Check("VizuvaduridStatusRead", ops::ReadStatus(master.Ref(), value));
                }
                return py::reinterpret_borrow<py::object>(g_statusType)(value);
            },
            R"(The status register, as a mastertest.Status: an int with its flags decoded
(ack, nack, bus_error, rx_overflow, tx_overflow, receiver_level,
emitter_level) and the decoder's text as .text.)")
        .def(
            "ctrl",
            [](const Master &master, const py::int_ &value) {
                const std::uint32_t word = Word(value, "value");
                const DeviceCall call;
                Check("VizuvaduridCtrlWrite", ops::WriteControl(master.Ref(), word));
            },
            py::arg("value"), "Writes the control register (CTRL_LOOPBACK, CTRL_HOLD; other bits are ignored).")
        .def(
            "reset",
            [](const Master &master) {
                const DeviceCall call;
                Check("VizuvaduridReset", ops::ResetMaster(master.Ref()));
            },
            "Resets the master: both FIFOs emptied, status and control cleared, the buses idle.")
        .def(
            "write_loop",
            [](const Master &master, const py::iterable &words, const py::int_ &loops, const py::int_ &msPerLoop,
               bool resetEachLoop, const py::object &stop) {
                LoopSettings settings;
                settings.words = WordsOf(words);
                settings.loops = Word(loops, "loops");
                settings.msPerLoop = Word(msPerLoop, "ms_per_loop");
                settings.resetEachLoop = resetEachLoop;
                settings.stop = stop;
                return RunWriteLoop(master, settings);
            },
            py::arg("words"), py::arg("loops") = 1, py::arg("ms_per_loop") = 1, py::arg("reset_each_loop") = false,
            py::arg("stop") = py::none(),
            R"(The console's FIFO write loop: `loops` writes of `words`, each ms_per_loop
(0 to 5000; more is taken as 5000) after the end of the previous one, the
card reset before each write when reset_each_loop is true.

`stop`, when given, is called with the loop's number before each write; a
true answer ends the run there. Ctrl+C ends it the same way and raises
KeyboardInterrupt once the loop has stopped; an exception of `stop` is
raised likewise. The GIL is released between the callbacks, so other
Python threads run meanwhile. Returns a LoopResult; when device calls
failed, raises DeviceError for the first with the LoopResult as .result.)")
        .def(
            "i2c_buffer_frame",
            [](const Master &master, const py::iterable &data) {
                return BuildBufferFrame(master, data, "i2c_buffer_frame", &I2cBuffer);
            },
            py::arg("data"),
            R"(As the console's "Wr/ I2c Buf " button: the bytes after the first go to the
master's I2C buffer, and the frame built has the buffer's marker as its
first byte. Returns the frame's words (written nowhere yet).)")
        .def(
            "tdi_buffer_frame",
            [](const Master &master, const py::iterable &data) {
                return BuildBufferFrame(master, data, "tdi_buffer_frame", &JtagBuffer<ops::JtagLine::Tdi>);
            },
            py::arg("data"), "As \"Wr/ TDI Buf\": the bytes go to the TDI buffer, then the TDI frame is built.")
        .def(
            "tms_buffer_frame",
            [](const Master &master, const py::iterable &data) {
                return BuildBufferFrame(master, data, "tms_buffer_frame", &JtagBuffer<ops::JtagLine::Tms>);
            },
            py::arg("data"), "As \"Wr/ TMS Buf\": the bytes go to the TMS buffer, then the TMS frame is built.")
        .def("__repr__", [](const Master &master) {
            return "<mastertest.Master " + std::to_string(master.number) + " of card " + master.card.Position() + ">";
        });
}

void DefineCard(py::class_<Card> &card)
{
    card.def_property_readonly("position", &Card::Position, "Where it sits, as lspci writes it: \"00:0a.0\".")
        .def_property_readonly(
            "bus", [](const Card &card) { return card.Record().busNumber; }, "The PCI bus number.")
        .def_property_readonly(
            "slot", [](const Card &card) { return card.Record().slotNumber; }, "The PCI slot number.")
        .def_property_readonly(
            "is_open",
            [](const Card &card) {
                const DeviceCall call;
                return card.Open();
            },
            "Whether the card opened; asked first, it opens the card to tell. Only the first four cards found "
            "are opened.")
        .def(
            "master",
            [](const Card &card, std::int64_t number) {
                const DeviceCall call;
                card.Master(number); // refuses a number the card does not have or a card not open
                return Master{card, int(number)};
            },
            py::arg("number"),
            "Master `number` (1 to 4), the card opened at its first use; DeviceError when the card did not open.")
        .def(
            "reset",
            [](const Card &card) {
                const DeviceCall call;
                Check("PlxPciBoardReset", ops::ResetCard(card.Master(1)));
            },
            "Resets the card (PlxPciBoardReset), opened at its first use.")
        .def("__repr__", &CardRepr);
}

using BenchClass = py::class_<BenchState, std::shared_ptr<BenchState>>;

const char kBenchDoc[] = R"(A bench: the PCI buses a MASTERTEST_BENCH value describes, and its cards.

Bench("") is the simulated bench with one card at 00:0a.0; Bench("sim:0/0a,1/03")
two simulated cards; Bench("sysfs") the machine's real cards (docs/bench.md
lists every form). The cards found are the PLX 9030 cards of buses 0-3; each
of the first four is opened with its masters at its first use (Card.master,
Card.reset, Card.is_open), as mastertest-cli opens the card a command works
on, so the cards a test leaves alone stay free for other processes. Benches
are independent of each other and of the process's default bench (the one
MASTERTEST_BENCH names for the C interface); a malformed value raises
ValueError with what is wrong. Made benches write no MASTERTEST_TRACE file.

Use it as a context manager, or call close(), to end it at a known point.)";

void DefineBench(BenchClass &bench)
{
    bench.def(py::init([](const std::string &value) { return std::make_shared<BenchState>(value); }),
             py::arg("value") = "")
        .def_property_readonly("value", &BenchState::Value, "The MASTERTEST_BENCH value it was made from.")
        .def_property_readonly(
            "cards", [](const std::shared_ptr<BenchState> &bench) { return CardsOf(bench); },
            "The cards found, in the order of the scan (bus, then slot).")
        .def("card", &CardAt, py::arg("position"),
             "The card at `position`, in any form mastertest-cli -s takes (\"0a\", \"00:0a.0\", \"0/0a\"); KeyError "
             "when there is none.")
        .def_property_readonly("closed", &BenchState::Closed, "True once close() has run.")
        .def("close", &BenchState::Close,
             "Ends the bench: every later call on its cards raises DeviceError. Closing twice does nothing.")
        .def("__enter__", [](const std::shared_ptr<BenchState> &bench) { return bench; })
        .def("__exit__", [](BenchState &bench, const py::args &) { bench.Close(); })
        .def("__repr__", [](const BenchState &bench) {
            return "<mastertest.Bench \"" + bench.Value() + "\"" + (bench.Closed() ? " closed" : "") + ">";
        });
}

} // namespace

void BindBenches(py::module_ &module)
{
    // LoopResult is registered ahead of the master's methods, so that write_loop can name it and
    // return it.
    BindLoopResult(module);
    // Every class is declared before any method, so that each signature
    // names the classes it takes and gives by their Python names.
    BenchClass bench(module, "Bench", kBenchDoc);
    py::class_<Card> card(module, "Card", "A PLX 9030 card the bench's scan found (Bench.cards).");
    py::class_<Master> master(module, "Master", R"(One of the four serial-bus masters of an opened card (Card.master(n)).

Each method is one device call of the master library, made as the console
and mastertest-cli make it; a call that fails raises DeviceError.)");
    DefineBench(bench);
    DefineCard(card);
    DefineMaster(master);
    BindBusJobs(module, master);
    module.def(
        "_use_status_type",
        [](const py::object &type) {
            Py_XDECREF(g_statusType);
            g_statusType = py::object(type).release().ptr();
        },
        "Used by mastertest/__init__.py: the type Master.status() answers.");
    module.def(
        "_decode_status",
        [](std::uint32_t value) {
            const decode::Status flags = decode::DecodeStatus(value);
            py::dict decoded;
            decoded["ack"] = flags.ack;
            decoded["nack"] = flags.nack;
            decoded["bus_error"] = flags.busError;
            decoded["rx_overflow"] = flags.rxOverflow;
            decoded["tx_overflow"] = flags.txOverflow;
            decoded["receiver_level"] = flags.rxLevel;
            decoded["emitter_level"] = flags.txLevel;
            decoded["other_bits"] = flags.otherBits;
            decoded["text"] = decode::DescribeStatus(value);
            return decoded;
        },
        py::arg("value"), "Used by mastertest.Status: the decoder's flags and text of a status word.");
}

} // namespace mtpy
