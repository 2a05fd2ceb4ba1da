// BusJobBinding.cpp: the bus jobs of ops/ as Master methods (i2c_scan,
// i2c_transfer, i2c_get, i2c_set, i2c_dump, eeprom_read, eeprom_write,
// eeprom_verify, jtag_scan), and the classes I2cMessage and JtagDevice
// they take and give.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "ops/BusRun.h"
#include "ops/Eeprom.h"
#include "ops/I2cDump.h"
#include "ops/I2cGet.h"
#include "ops/I2cNack.h"
#include "ops/I2cRegisters.h"
#include "ops/I2cScan.h"
#include "ops/I2cSet.h"
#include "ops/I2cTransfer.h"
#include "ops/JtagScan.h"
#include "python/Bindings.h"
#include "python/DeviceError.h"
#include "python/DeviceLock.h"
#include "python/JobRun.h"
#include "python/Values.h"

namespace py = pybind11;

namespace mtpy {

namespace {

// Binds the I2C, EEPROM and JTAG jobs as Python methods. A job method first turns its arguments
// into C++ values, refusing bad ones, then makes a JobRun, whose Run calls the job with the
// master's bus and gives back an error text for Finish. Results are filled in by reference inside
// the job's lambda and become Python objects only after the run. I2C messages take one path
// whatever their form: they become words of text that ops' parser reads. The bus clock is a single
// device call without a JobRun.
std::string Hex(unsigned value, int digits)
{
    char text[16];
    // `digits` is a least width, not a limit: 0x5 with 2 digits gives "0x05", and 0x150 gives
    // "0x150" uncut. The checks and messages that use this text depend on seeing the whole value.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// ---- I2C messages ----

// A message's words in i2ctransfer's syntax: "w2@0x50", "0x00", "0x10".
std::vector<std::string> WordsOfMessage(const ops::I2cMessage &message)
{
    // The address is always written out, although the syntax lets a message take the previous
    // one's. The words therefore mean the same wherever in a transfer they end up.
    std::vector<std::string> words{std::string(message.read ? "r" : "w") + std::to_string(message.length) + "@" +
                                   Hex(message.address, 2)};
    if (!message.read)
        for (std::uint8_t byte : message.data)
            words.push_back(Hex(byte, 2));
    return words;
}

// The messages of `words`, read by ops' parser; ValueError with what is
// wrong, after `what` ("i2c_transfer").
std::vector<ops::I2cMessage> Parse(const std::vector<std::string> &words, const char *what)
{
    std::vector<ops::I2cMessage> messages;
    // The parser reports through its returned text, where an empty string means success. The
    // messages are returned only then.
    if (std::string error = ops::ParseI2cMessages(words, messages); !error.empty())
        throw py::value_error(std::string(what) + ": " + error);
    return messages;
}

// One message, its words read by the parser as a transfer's are, so what
// it refuses (an address outside 0x08-0x77, a length above 65535) is
// refused alike.
ops::I2cMessage OneMessage(bool read, std::uint32_t address, std::uint32_t length,
                           const std::vector<std::uint8_t> &data)
{
    // A write's count comes from its data and `length` is ignored, so the count always agrees with
    // the byte words that follow. Address 0x50 with the bytes 0 and 16 gives "w2@0x50", "0x00",
    // "0x10". The address is still 32 bits wide here, so 0x150 reaches the parser as it is and
    // does not wrap to 0x50.
    std::vector<std::string> words{std::string(read ? "r" : "w") + std::to_string(read ? length : data.size()) +
                                   "@" + Hex(address, 2)};
    for (std::uint8_t byte : data)
        words.push_back(Hex(byte, 2));
    // One descriptor word makes one message, and Parse throws on anything refused, so front() has
    // an element to take.
    return Parse(words, "I2cMessage").front();
}

std::vector<std::uint8_t> BytesOf(const py::handle &data, const char *what)
{
    // bytes, bytearray, memoryview or an iterable of ints 0-255.
    PyObject *bytes = PyBytes_FromObject(data.ptr());
    // Null means that a Python exception is pending. The two expected kinds are cleared and raised
    // again with the argument's name; the pending one must be cleared first, as the throw sets a
    // new one.
    if (bytes == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_ValueError)) {
            PyErr_Clear();
            throw py::value_error(std::string(what) + ": a byte is 0 to 255");
        }
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            throw py::type_error(std::string(what) + ": bytes, or an iterable of ints 0 to 255");
        }
        // Whatever else the iterable raised, its own exception or a KeyboardInterrupt, passes on
        // unchanged.
        throw py::error_already_set();
    }
    // PyBytes_FromObject returned a new reference, so it is stolen; borrowing would leak the
    // object. The string is made with its length, so zero bytes survive.
    const std::string held = py::reinterpret_steal<py::bytes>(bytes);
    return {held.begin(), held.end()};
}

// The words of the transfer's arguments: each a string of i2ctransfer's
// words, an I2cMessage, or a list or tuple of those.
void AddWords(const py::handle &item, std::vector<std::string> &words, bool nested)
{
    // A str is tested before the containers and is cut at any whitespace, so an empty one adds
    // nothing. The words of all arguments form one flat list, and a message may therefore span
    // arguments: "w2@0x50" followed by "0x00 0x10" reads the same as one string.
    if (py::isinstance<py::str>(item)) {
        for (const py::handle word : item.attr("split")())
            words.push_back(word.cast<std::string>());
    } else if (py::isinstance<ops::I2cMessage>(item)) {
        for (std::string &word : WordsOfMessage(item.cast<const ops::I2cMessage &>()))
            words.push_back(std::move(word));
    } else if (!nested && (py::isinstance<py::list>(item) || py::isinstance<py::tuple>(item))) {
        for (const py::handle inner : item)
            AddWords(inner, words, true);
    } else {
        throw py::type_error("i2c_transfer: a message is a str (\"w2@0x50 0x00 0x10\") or an I2cMessage, not " +
                             std::string(py::str(py::type::of(item).attr("__name__"))));
    }
}

// Only the first `count` messages are looked at, and writes among them are passed over. The list
// can therefore be shorter than `count`, and its positions count reads, not messages.
py::list ReadsOf(const std::vector<ops::I2cMessage> &messages, std::size_t count)
{
    py::list reads;
    for (std::size_t m = 0; m < count; ++m)
        if (messages[m].read)
            reads.append(py::bytes(reinterpret_cast<const char *>(messages[m].data.data()), messages[m].data.size()));
    return reads;
}

py::list Transfer(const Master &master, const py::args &arguments, const py::object &vcd)
{
    std::vector<std::string> words;
    for (const py::handle item : arguments)
        AddWords(item, words, false);
    std::vector<ops::I2cMessage> messages = Parse(words, "i2c_transfer");
    JobRun run("i2c_transfer", vcd);
    ops::I2cTransferResult result;
    const ops::Failure error = run.Run(master, [&](const ops::BusMaster &bus) {
        result = ops::TransferI2c(bus, messages);
        return result.error;
    });
    if (error || result.nackMessage == 0) {
        run.Finish(error);
        return ReadsOf(messages, ops::I2cMessagesCompleted(result, messages.size()));
    }
    BusFailure failure{"i2c_transfer", ops::I2cNackText(messages, result),
                       ReadsOf(messages, ops::I2cMessagesCompleted(result, messages.size()))};
    failure.nackMessage = result.nackMessage;
    failure.nackByte = result.nackByte;
    failure.nackAddress = messages[result.nackMessage - 1].address;
    run.Finish(std::move(failure));
}

// No constructor is bound. Python makes a message through write() or read(), and both go through
// OneMessage, so an object made that way has already passed the parser.
void BindI2cMessage(py::module_ &module)
{
    py::class_<ops::I2cMessage>(module, "I2cMessage", R"(One message of an I2C transfer (Master.i2c_transfer).

Made with I2cMessage.write(address, data) or I2cMessage.read(address,
length); the same as the message in i2ctransfer's syntax that .text
shows ("w2@0x50", "r4@0x50").)")
        .def_static(
            "write",
            [](const py::int_ &address, const py::object &data) {
                // The 0 stands in the place of the length, which OneMessage takes from the data
                // for a write.
                return OneMessage(false, Word(address, "address"), 0, BytesOf(data, "data"));
            },
            py::arg("address"), py::arg("data"),
            "A write of `data` (bytes or ints 0-255, at most 65535) to the 7-bit `address` (0x08-0x77).")
        .def_static(
            "read",
            [](const py::int_ &address, const py::int_ &length) {
                return OneMessage(true, Word(address, "address"), Word(length, "length"), {});
            },
            py::arg("address"), py::arg("length"),
            "A read of `length` bytes (0-65535) from the 7-bit `address` (0x08-0x77); the last is NACKed.")
        .def_readonly("is_read", &ops::I2cMessage::read, "True for a read, False for a write.")
        .def_readonly("address", &ops::I2cMessage::address, "The 7-bit address.")
        .def_readonly("length", &ops::I2cMessage::length, "The bytes read or written.")
        .def_property_readonly(
            "data",
            [](const ops::I2cMessage &message) {
                return py::bytes(reinterpret_cast<const char *>(message.data.data()), message.data.size());
            },
            "A write's bytes (b'' for a read).")
        .def_readonly("text", &ops::I2cMessage::text, "The message in i2ctransfer's syntax: \"w2@0x50\".")
        .def("__repr__", [](const ops::I2cMessage &message) {
            std::string text;
            // The words are joined with spaces, so the text after the class name can be given back
            // to i2c_transfer as a string.
            for (const std::string &word : WordsOfMessage(message))
                text += (text.empty() ? "" : " ") + word;
            return "<mastertest.I2cMessage " + text + ">";
        });
}

// ---- JTAG ----

struct Tap {
    // jtag_scan sets this from the device's place in the scan's result.
    int index = 0;
    ops::JtagDevice device;
};

std::optional<ops::JedecId> JedecOf(const Tap &tap)
{
    // The test for a missing IDCODE sits here once; the four JEDEC properties and the repr all
    // depend on the empty answer.
    if (!tap.device.idcode)
        return std::nullopt;
    return ops::JedecOf(*tap.device.idcode);
}

std::string TapRepr(const Tap &tap)
{
    std::string text = "<mastertest.JtagDevice tap " + std::to_string(tap.index) + ": irlen " +
                       (tap.device.irLength > 0 ? std::to_string(tap.device.irLength) : "?");
    // JedecOf has a value only when the IDCODE is there, so the dereference of idcode in this
    // branch needs no test of its own.
    if (const auto jedec = JedecOf(tap))
        text += ", idcode " + Hex(*tap.device.idcode, 8) + " (bank " + std::to_string(jedec->bank) + ", code " +
                Hex(unsigned(jedec->code), 2) + ")";
    else
        text += ", no IDCODE";
    return text + ">";
}

// The member pointer is a template parameter, so one body serves bank, code, part and version, and
// each instantiation is a plain function that can be bound as a property. The parameter's type
// requires the field to be an int.
template <int ops::JedecId::*field>
py::object JedecField(const Tap &tap)
{
    const auto jedec = JedecOf(tap);
    return jedec ? py::object(py::int_((*jedec).*field)) : py::object(py::none());
}

void BindJtagDevice(py::module_ &module)
{
    py::class_<Tap>(module, "JtagDevice", R"(A TAP of a JTAG chain, as Master.jtag_scan() found it.

TAPs are numbered from 0, the one nearest TDO, as OpenOCD numbers them.
For a TAP with no IDCODE (BYPASS after reset), idcode and its JEDEC
fields are None.)")
        .def_readonly("tap", &Tap::index, "Its number on the chain: 0 is nearest TDO.")
        .def_property_readonly(
            "irlen",
            [](const Tap &tap) {
                // A length that is not positive means unknown. It becomes None here and "?" in the
                // repr, so Python code does not take 0 for a real length.
                return tap.device.irLength > 0 ? py::object(py::int_(tap.device.irLength)) : py::object(py::none());
            },
            "Its instruction register's length in bits; None when the IR capture pattern could not be split.")
        .def_property_readonly(
            "idcode",
            [](const Tap &tap) {
                return tap.device.idcode ? py::object(py::int_(*tap.device.idcode)) : py::object(py::none());
            },
            "Its 32-bit IDCODE, or None for a TAP without one.")
        .def_property_readonly("bank", &JedecField<&ops::JedecId::bank>,
                               "The IDCODE's JEDEC bank, 1 on (its continuation codes + 1), or None.")
        .def_property_readonly("code", &JedecField<&ops::JedecId::code>,
                               "The IDCODE's manufacturer code in its bank (7 bits), or None.")
        .def_property_readonly("part", &JedecField<&ops::JedecId::part>, "The IDCODE's part number, or None.")
        .def_property_readonly("version", &JedecField<&ops::JedecId::version>, "The IDCODE's version, or None.")
        .def("__repr__", &TapRepr);
}

// ---- EEPROM ----

struct EepromTarget {
    // Points to the entry that FindEepromType returned and does not own it. TargetOf throws before
    // it would store a null here, so the jobs use it without a test.
    const ops::EepromType *type;
    std::uint8_t address;
};

EepromTarget TargetOf(const char *job, const std::string &type, const py::int_ &addr)
{
    const ops::EepromType *found = ops::FindEepromType(type);
    if (found == nullptr)
        throw py::value_error(std::string(job) + ": type \"" + type + "\": an EEPROM type is one of " +
                              ops::EepromTypeNames());
    const std::uint32_t address = Word(addr, "addr");
    if (address < ops::kFirstScanAddress || address > ops::kLastScanAddress)
        throw py::value_error(std::string(job) + ": addr " + Hex(address, 2) + ": a 7-bit address is 0x08 to 0x77");
    if (std::string fault = ops::EepromAddressFault(*found, address); !fault.empty())
        throw py::value_error(std::string(job) + ": addr: " + fault);
    return {found, static_cast<std::uint8_t>(address)};
}

// `data` as an image that fits the memory from `offset` on.
std::vector<std::uint8_t> ImageOf(const char *job, const py::object &data, const EepromTarget &target,
                                  std::uint32_t offset)
{
    std::vector<std::uint8_t> image = BytesOf(data, "data");
    if (offset > target.type->size || image.size() > target.type->size - offset)
        throw py::value_error(std::string(job) + ": " + std::to_string(image.size()) + " bytes " +
                              (offset != 0 ? "from offset " + std::to_string(offset) + " " : std::string()) +
                              "do not fit a " + std::string(target.type->name) + " (" +
                              std::to_string(target.type->size) + " bytes)");
    return image;
}

// The range [offset, offset + size) of the memory (size None: to its end).
std::uint32_t RangeOf(const char *job, const EepromTarget &target, std::uint32_t offset, const py::object &size)
{
    const std::uint32_t count =
        size.is_none() ? (offset < target.type->size ? target.type->size - offset : 0) : Word(size, "size");
    if (std::string fault = ops::EepromRangeFault(*target.type, offset, count); !fault.empty())
        throw py::value_error(std::string(job) + ": " + fault);
    return count;
}

std::vector<std::uint8_t> ReadMemory(const Master &master, const char *job, const EepromTarget &target,
                                     const py::object &progress, const py::object &vcd, std::uint32_t offset = 0,
                                     std::optional<std::uint32_t> size = std::nullopt)
{
    JobRun run(job, vcd);
    std::vector<std::uint8_t> memory;
    const ops::Progress hook = run.ProgressHook(progress);
    run.Finish(run.Run(master, [&](const ops::BusMaster &bus) {
        return ops::ReadEeprom(ops::Eeprom{bus, target.type, target.address, hook}, memory, offset, size);
    }));
    return memory;
}

// The text opens with an empty line, which sets it apart as a paragraph of its own after the
// sentences that each method puts before it.
const char kEepromArguments[] = R"(

`type` is the EEPROM's: 24c01, 24c02 (the default), 24c04, 24c08, 24c16,
24c32, 24c64, 24c128, 24c256 or 24c512; `addr` its 7-bit address (a
24c04/08/16 answers on 2/4/8 addresses from it, block i on addr + i, so
its block bits must be clear: ValueError otherwise); `offset` where the
range starts (0 by default). The
GIL is released while the job runs; `progress(done, total)` is called
with the bytes done after each step (1 KiB read, a page written), and an
exception it raises, or Ctrl+C, stops the job there. `vcd` names a VCD
file that receives the job's waveform (scl, sda). An EEPROM that does not
acknowledge raises BusError.)";

void DefineEepromJobs(py::class_<Master> &master)
{
    master.def(
        "eeprom_read",
        [](const Master &master, const std::string &type, const py::int_ &addr, const py::object &progress,
           const py::object &vcd, const py::int_ &offset, const py::object &size) {
            const EepromTarget target = TargetOf("eeprom_read", type, addr);
            const std::uint32_t from = Word(offset, "offset");
            const std::uint32_t count = RangeOf("eeprom_read", target, from, size);
            const std::vector<std::uint8_t> memory =
                ReadMemory(master, "eeprom_read", target, progress, vcd, from, count);
            return py::bytes(reinterpret_cast<const char *>(memory.data()), memory.size());
        },
        py::arg("type") = "24c02", py::arg_v("addr", int(ops::kDefaultEepromAddress), "0x50"), py::kw_only(),
        py::arg("progress") = py::none(), py::arg("vcd") = py::none(), py::arg("offset") = 0, py::arg("size") = py::none(),
        (std::string("The EEPROM's memory as bytes: the whole, or `size` bytes from `offset`\n"
                     "(mastertest-cli eeprom read --offset --size).") +
         kEepromArguments)
            .c_str());
    master.def(
        "eeprom_write",
        [](const Master &master, const py::object &data, const std::string &type, const py::int_ &addr,
           const py::object &progress, const py::object &vcd, const py::int_ &offset) {
            const EepromTarget target = TargetOf("eeprom_write", type, addr);
            const std::uint32_t from = Word(offset, "offset");
            const std::vector<std::uint8_t> image = ImageOf("eeprom_write", data, target, from);
            JobRun run("eeprom_write", vcd);
            const ops::Progress hook = run.ProgressHook(progress);
            run.Finish(run.Run(master, [&](const ops::BusMaster &bus) {
                return ops::WriteEeprom(ops::Eeprom{bus, target.type, target.address, hook}, image, from);
            }));
        },
        py::arg("data"), py::arg("type") = "24c02", py::arg_v("addr", int(ops::kDefaultEepromAddress), "0x50"), py::kw_only(),
        py::arg("progress") = py::none(), py::arg("vcd") = py::none(), py::arg("offset") = 0,
        (std::string("Writes `data` (bytes that fit the memory from `offset`) page by page,\n"
                     "each page followed by acknowledge polling until its write cycle ends. It\n"
                     "does not read back: eeprom_verify() does.") +
         kEepromArguments)
            .c_str());
    master.def(
        "eeprom_verify",
        [](const Master &master, const py::object &data, const std::string &type, const py::int_ &addr,
           const py::object &progress, const py::object &vcd, const py::int_ &offset) -> py::object {
            const EepromTarget target = TargetOf("eeprom_verify", type, addr);
            const std::uint32_t from = Word(offset, "offset");
            const std::vector<std::uint8_t> image = ImageOf("eeprom_verify", data, target, from);
            if (image.empty())
                return py::none();
            const std::vector<std::uint8_t> memory =
                ReadMemory(master, "eeprom_verify", target, progress, vcd, from, std::uint32_t(image.size()));
            const auto difference = ops::FirstDifference(image, memory);
            return difference ? py::object(py::int_(from + difference->offset)) : py::object(py::none());
        },
        py::arg("data"), py::arg("type") = "24c02", py::arg_v("addr", int(ops::kDefaultEepromAddress), "0x50"), py::kw_only(),
        py::arg("progress") = py::none(), py::arg("vcd") = py::none(), py::arg("offset") = 0,
        (std::string("Reads the memory and compares it with `data` (bytes that fit the memory from\n"
                     "`offset`): the first offset that differs, or None when all agree.") +
         kEepromArguments)
            .c_str());
}

// ---- the scans and the transfer ----

void DefineScansAndTransfer(py::class_<Master> &master)
{
    master.def(
        "i2c_scan",
        [](const Master &master, const py::object &vcd, const py::int_ &first, const py::int_ &last,
           const std::string &probe) {
            ops::I2cScanRange range;
            const std::uint32_t low = Word(first, "first");
            const std::uint32_t high = Word(last, "last");
            if (low > high || high > 0x7F)
                throw py::value_error("i2c_scan: 0x00 <= first <= last <= 0x7F");
            range.first = std::uint8_t(low);
            range.last = std::uint8_t(high);
            if (probe == "quick")
                range.probe = ops::I2cProbe::QuickWrite;
            else if (probe == "read")
                range.probe = ops::I2cProbe::ReceiveByte;
            else if (probe != "auto")
                throw py::value_error("i2c_scan: probe is \"auto\", \"quick\" or \"read\", not \"" + probe + "\"");
            JobRun run("i2c_scan", vcd);
            ops::I2cScanResult result;
            run.Finish(run.Run(master, [&](const ops::BusMaster &bus) {
                result = ops::ScanI2c(bus, range);
                return result.error;
            }));
            return std::vector<int>(result.present.begin(), result.present.end());
        },
        py::kw_only(), py::arg("vcd") = py::none(), py::arg("first") = int(ops::kFirstScanAddress),
        py::arg("last") = int(ops::kLastScanAddress), py::arg("probe") = "auto",
        R"(The 7-bit addresses `first` to `last` (0x08-0x77 by default) that acknowledge,
rising (mastertest-cli i2c-scan).

Probed as i2cdetect's default mode probes (probe="auto"): a quick write,
except at 0x30-0x37 and 0x50-0x5F, where a byte is read instead;
probe="quick" (-q) or "read" (-r) probes every address one way. `vcd`
names a VCD file that receives the scan's waveform (scl, sda).)");
    master.def("i2c_transfer", &Transfer, py::kw_only(), py::arg("vcd") = py::none(),
               R"(i2c_transfer(*messages, vcd=None) -> list[bytes]

Runs I2C messages as one transfer: a repeated START between them, one
STOP at the end (mastertest-cli i2c-transfer). Each message is a string
in i2ctransfer's syntax, which may hold several ("w2@0x50 0x00 0x10",
"r4": without @ADDRESS, the previous message's), an I2cMessage, or a list
of those. Returns the bytes of each read message, in order.

A byte not acknowledged ends the transfer there with STOP and raises
NackError, naming the message and the byte, with the reads done before it
as .result. A message that does not parse raises ValueError. `vcd` names
a VCD file that receives the transfer's waveform (scl, sda).)");
    master.def(
        "jtag_scan",
        [](const Master &master, const py::object &vcd) {
            JobRun run("jtag_scan", vcd);
            ops::JtagScanResult result;
            run.Finish(run.Run(master, [&](const ops::BusMaster &bus) {
                result = ops::ScanJtag(bus);
                return result.error;
            }));
            std::vector<Tap> taps;
            // The scan's order is kept, and the place in it becomes the TAP number.
            for (std::size_t d = 0; d < result.devices.size(); ++d)
                taps.push_back(Tap{static_cast<int>(d), result.devices[d]});
            return taps;
        },
        py::kw_only(), py::arg("vcd") = py::none(),
        R"(The TAPs of the master's JTAG chain, as JtagDevice objects, nearest TDO first
(mastertest-cli jtag-scan).

Resets the chain, measures it through BYPASS, splits the IR capture
pattern into each TAP's IR length and reads the IDCODEs; the chain is left
in Test-Logic-Reset. `vcd` names a VCD file that receives the scan's
waveform (tck, tms, tdi, tdo).)");
}

// ---- chip registers (i2cget, i2cset, i2cdump) ----

std::uint8_t ChipOf(const char *job, const py::int_ &addr, bool all)
{
    const std::uint32_t address = Word(addr, "addr");
    if (address < ops::FirstChipAddress(all) || address > ops::LastChipAddress(all))
        throw py::value_error(std::string(job) + ": addr " + Hex(address, 2) + ": a chip address is " +
                              Hex(ops::FirstChipAddress(all), 2) + " to " + Hex(ops::LastChipAddress(all), 2) +
                              (all ? "" : " (all=True: 0x00 to 0x7F)"));
    return std::uint8_t(address);
}

char ModeOf(const char *job, const py::object &mode, const char *allowed)
{
    if (mode.is_none())
        return 0;
    const std::string letter = mode.cast<std::string>();
    if (std::string fault = ops::I2cModeFault(job, letter, allowed); !fault.empty())
        throw py::value_error(fault);
    return letter[0];
}

std::uint8_t RegisterOf(const py::int_ &reg)
{
    const std::uint32_t value = Word(reg, "reg");
    if (value > 0xFF)
        throw py::value_error("reg " + Hex(value, 2) + ": a register is 0x00 to 0xFF");
    return std::uint8_t(value);
}

// A refused byte of a register job: NackError naming the chip.
[[noreturn]] void Refused(JobRun &run, const char *job, std::uint8_t chip, std::optional<std::uint8_t> reg)
{
    BusFailure failure{job, ops::I2cChipRefusalText(chip, reg)};
    failure.nackMessage = 1;
    failure.nackAddress = chip;
    run.Finish(std::move(failure));
}

void DefineRegisterJobs(py::class_<Master> &master)
{
    master.def(
        "i2c_get",
        [](const Master &master, const py::int_ &addr, const py::object &reg, const py::object &mode,
           const py::int_ &length, bool all, const py::object &vcd) -> py::object {
            ops::I2cGetRequest request;
            request.chip = ChipOf("i2c_get", addr, all);
            if (!reg.is_none())
                request.reg = RegisterOf(reg.cast<py::int_>());
            request.mode = ModeOf("i2c_get", mode, ops::kI2cGetModes);
            if (request.mode != 0 && !request.reg)
                throw py::value_error("i2c_get: a mode goes with a register");
            if (request.reg && request.mode == 0)
                request.mode = 'b';
            request.length = Word(length, "length");
            if (request.length < 1 || request.length > 32)
                throw py::value_error("i2c_get: length is 1 to 32");
            JobRun run("i2c_get", vcd);
            ops::I2cGetResult result;
            const ops::Failure error = run.Run(master, [&](const ops::BusMaster &bus) {
                result = ops::GetI2c(bus, request);
                return result.error;
            });
            if (!error && !result.acknowledged)
                Refused(run, "i2c_get", request.chip, request.reg);
            run.Finish(error);
            if (request.mode == 'i')
                return py::bytes(reinterpret_cast<const char *>(result.bytes.data()), result.bytes.size());
            return py::int_(result.value);
        },
        py::arg("addr"), py::arg("reg") = py::none(), py::arg("mode") = py::none(), py::arg("length") = 32,
        py::kw_only(), py::arg("all") = false, py::arg("vcd") = py::none(),
        R"(A chip register read as i2cget reads it (mastertest-cli i2c-get): `mode` "b"
a byte (the default with `reg`), "w" a word (low byte first on the bus),
"c" a write of `reg` then a byte read, "i" an I2C block of `length` bytes
(1-32), returned as bytes. Without `reg`, the chip's current register (a
receive byte). Returns the int read. `addr` is 0x08-0x77 (all=True:
0x00-0x7F). A refused byte raises NackError; `vcd` names a VCD file for the
read's waveform.)");
    master.def(
        "i2c_set",
        [](const Master &master, const py::int_ &addr, const py::int_ &reg, const py::object &value,
           const py::object &mode, bool all, const py::object &vcd) {
            ops::I2cSetRequest request;
            request.chip = ChipOf("i2c_set", addr, all);
            request.reg = RegisterOf(reg);
            if (py::isinstance<py::int_>(value))
                request.values.push_back(Word(value.cast<py::int_>(), "value"));
            else if (!value.is_none())
                for (const std::uint8_t byte : BytesOf(value, "value"))
                    request.values.push_back(byte);
            request.mode = ModeOf("i2c_set", mode, ops::kI2cSetModes);
            if (std::string fault = ops::I2cSetFault(request); !fault.empty())
                throw py::value_error(fault);
            JobRun run("i2c_set", vcd);
            ops::I2cTransferResult result;
            const ops::Failure error = run.Run(master, [&](const ops::BusMaster &bus) {
                result = ops::SetI2c(bus, request);
                return result.error;
            });
            if (!error && result.nackMessage != 0)
                Refused(run, "i2c_set", request.chip, request.reg);
            run.Finish(error);
        },
        py::arg("addr"), py::arg("reg"), py::arg("value") = py::none(), py::arg("mode") = py::none(), py::kw_only(),
        py::arg("all") = false, py::arg("vcd") = py::none(),
        R"(A chip register written as i2cset writes it (mastertest-cli i2c-set): `value`
an int for mode "b" (the default) or "w" (a word, low byte first), bytes
or a list of ints for "s" (an SMBus block, its count first) or "i" (an I2C
block), None for "c" (a short write: `reg` alone, the default without a
value). A refused byte raises NackError.)");
    master.def(
        "i2c_dump",
        [](const Master &master, const py::int_ &addr, const std::string &mode, const py::int_ &first,
           const py::int_ &last, bool all, const py::object &vcd) {
            ops::I2cDumpRequest request;
            request.chip = ChipOf("i2c_dump", addr, all);
            request.mode = ModeOf("i2c_dump", py::str(mode), ops::kI2cDumpModes);
            request.first = Word(first, "first");
            request.last = Word(last, "last");
            if (std::string fault = ops::I2cDumpFault(request); !fault.empty())
                throw py::value_error(fault);
            JobRun run("i2c_dump", vcd);
            ops::I2cDumpResult result;
            run.Finish(run.Run(master, [&](const ops::BusMaster &bus) {
                result = ops::DumpI2c(bus, request);
                return result.error;
            }));
            py::list values;
            const auto &read = request.mode == 'w' ? result.words : result.bytes;
            for (std::uint32_t r = request.first; r <= request.last; ++r)
                values.append(read[r] >= 0 ? py::object(py::int_(read[r])) : py::object(py::none()));
            return values;
        },
        py::arg("addr"), py::arg("mode") = "b", py::kw_only(), py::arg("first") = 0, py::arg("last") = 0xFF,
        py::arg("all") = false, py::arg("vcd") = py::none(),
        R"(A chip's registers `first` to `last` read as i2cdump reads them
(mastertest-cli i2c-dump): a list with one entry a register from `first`,
the byte (or for mode "w" the word read there), None where the read was
refused. `mode` "b" byte data, "w" words, "W" words at even registers, "c"
consecutive bytes after one pointer write, "i" I2C blocks of 32.)");
}

// ---- the bus clocks ----

void DefineBusClock(py::class_<Master> &master)
{
    master.def(
        "bus_clock",
        [](const Master &master, const std::string &bus, const py::object &hz) {
            if (bus != "i2c" && bus != "jtag")
                throw py::value_error("bus_clock: the bus is \"i2c\" or \"jtag\", not \"" + bus + "\"");
            std::optional<std::uint32_t> setHz;
            if (!hz.is_none())
                setHz = Word(hz, "hz");
            std::uint32_t clockHz = 0;
            ops::Failure error;
            {
                const DeviceCall call;
                error = ops::BusClock(master.Ref(), bus == "i2c" ? frame::CellKind::I2c : frame::CellKind::Jtag,
                                      setHz, clockHz);
            }
            if (error)
                ThrowJobError("bus_clock", error);
            return clockHz;
        },
        py::arg("bus"), py::arg("hz") = py::none(),
        R"(The clock in Hz of the master's I2C bus ("i2c", SCL) or JTAG port ("jtag",
TCK), as the bus runs from now on (mastertest-cli --clock). With `hz`, the
clock is set first: 0 puts back the reset rate (100 kHz, 1 MHz); another
value the master holds to its range (1 kHz to 5 MHz for I2C, to 50 MHz for
TCK). A frame already running keeps its clock; a reset keeps the clocks.
The jobs take the clock they find.)");
}

} // namespace

void BindBusJobs(py::module_ &module, py::class_<Master> &master)
{
    BindI2cMessage(module);
    BindJtagDevice(module);
    DefineScansAndTransfer(master);
    DefineEepromJobs(master);
    DefineRegisterJobs(master);
    DefineBusClock(master);
}

} // namespace mtpy
