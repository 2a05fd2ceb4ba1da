// BusJobCommands.cpp: the bus job commands: operands in, the job run, its
// result printed as the tools engineers know print it (i2cdetect's grid,
// i2ctransfer's bytes, OpenOCD's TAP numbering).
#include "cli/BusJobCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "cli/StopSignals.h"
#include "cli/Output.h"
#include "decode/Vcd.h"
#include "ops/Eeprom.h"
#include "ops/I2cNack.h"
#include "ops/I2cScan.h"
#include "ops/I2cTransfer.h"
#include "ops/JtagScan.h"
#include "rules/FrameFileSave.h"

namespace cli {

int I2cScan(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    ops::I2cScanRange range;
    range.first = std::uint8_t(command.scanFirst);
    range.last = std::uint8_t(command.scanLast);
    range.probe = command.scanProbe == 'q'   ? ops::I2cProbe::QuickWrite
                  : command.scanProbe == 'r' ? ops::I2cProbe::ReceiveByte
                                             : ops::I2cProbe::Auto;
    const ops::I2cScanResult result = ops::ScanI2c(master, range);
    if (result.error)
        return PrintFailure(where, "i2c-scan", result.error);
    if (command.json) {
        std::vector<std::string> addresses;
        for (std::uint8_t address : result.present)
            addresses.push_back(Hex2(address));
        PrintJson(CommandObject(command)
                      .Raw("addresses", JsonTexts(addresses))
                      .Raw("addressValues", JsonBytes(result.present))
                      .Number("first", range.first)
                      .Number("last", range.last));
    } else {
        std::fputs(ops::I2cScanGrid(result.present, range.first, range.last).c_str(), stdout);
    }
    return kExitDone;
}

namespace {

// A message as i2ctransfer -v prints it: "msg 0: addr 0x50, write, len 2,
// buf 0x00 0x10".
std::string MessageLine(std::size_t index, const ops::I2cMessage &message)
{
    char head[64];
    std::snprintf(head, sizeof head, "msg %zu: addr 0x%02x, %s, len %u", index, unsigned(message.address),
                  message.read ? "read" : "write", unsigned(message.length));
    return message.data.empty() ? std::string(head) : std::string(head) + ", buf " + ops::I2cBytesText(message.data);
}

} // namespace

int I2cTransfer(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    std::vector<ops::I2cMessage> messages;
    if (std::string error = ops::ParseI2cMessages(command.operands, messages); !error.empty()) {
        PrintError(where, "i2c-transfer: " + error);
        return kExitUsage;
    }
    const ops::I2cTransferResult result = ops::TransferI2c(master, messages);
    if (result.error)
        return PrintFailure(where, "i2c-transfer", result.error);
    // A transfer that failed prints none of its reads, as i2ctransfer; its
    // JSON holds those of the messages completed, as Python's NackError. A
    // zero-length read prints nothing.
    const std::string nack = ops::I2cNackText(messages, result);
    std::vector<std::string> lines;
    std::vector<std::string> reads;
    for (std::size_t m = 0; m < ops::I2cMessagesCompleted(result, messages.size()); ++m) {
        if (nack.empty() && command.verbose)
            lines.push_back(MessageLine(m, messages[m]));
        else if (nack.empty() && messages[m].read && !messages[m].data.empty())
            lines.push_back(ops::I2cBytesText(messages[m].data));
        if (messages[m].read)
            reads.push_back(JsonBytes(messages[m].data));
    }
    if (!nack.empty())
        PrintError(where, "i2c-transfer: " + nack);
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Raw("reads", JsonList(reads));
        if (nack.empty()) {
            PrintJson(object);
        } else {
            object.Number("nackMessage", std::int64_t(result.nackMessage)).Number("nackByte", result.nackByte);
            PrintFailedJson(object, kExitDevice);
        }
    } else {
        PrintLines(lines);
    }
    return nack.empty() ? kExitDone : kExitDevice;
}

namespace {

// A progress bar on standard error when it is a terminal, redrawn in place.
class ProgressBar {
public:
    // The terminal is asked about once, here. With standard error sent to a file, the calls return
    // without printing.
    explicit ProgressBar(std::string_view what) : m_what(what), m_shown(isatty(STDERR_FILENO) == 1) {}
    // Ends the bar's line only if one was drawn, so that what prints after the bar's scope starts
    // on a line of its own.
    ~ProgressBar()
    {
        if (m_drawn)
            std::fputs("\n", stderr);
    }
    void operator()(std::uint32_t done, std::uint32_t total)
    {
        if (!m_shown || total == 0)
            return;
        constexpr int kWidth = 40;
        // The 64-bit product keeps done * 40 from overflowing, which 32 bits would do from
        // 107374183 bytes on. With 64 of 256 bytes done, 64 * 40 / 256 = 10 places are filled.
        const int filled = int(std::uint64_t(done) * kWidth / total);
        // The first field cuts the row of signs to `filled`, the second pads an empty string to
        // the rest. The width stays the same, so the next \r redraw covers the old bar.
        std::fprintf(stderr, "\r%s [%.*s%*s] %3u%% %u/%u bytes", m_what.c_str(), filled,
                     "########################################", kWidth - filled, "",
                     unsigned(std::uint64_t(done) * 100 / total), done, total);
        std::fflush(stderr);
        m_drawn = true;
    }

private:
    std::string m_what;
    bool m_shown;
    bool m_drawn = false;
};

// The file (- standard input), refused when it is not a regular file or
// larger than `limit`. A FIFO is opened without waiting for a writer, so
// it is refused rather than hanging the tool.
std::string ReadImage(const std::string &path, std::uint32_t limit, std::vector<std::uint8_t> &image)
{
    std::FILE *file = stdin;
    if (path != "-") {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return path + ": " + std::strerror(errno);
        struct stat info {};
        std::string refused;
        if (fstat(fd, &info) != 0)
            refused = std::strerror(errno);
        else if (S_ISDIR(info.st_mode))
            refused = "a folder, not an image file";
        else if (!S_ISREG(info.st_mode))
            refused = "not a regular file (an image is a file, or standard input with -)";
        if (refused.empty() && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            refused = std::strerror(errno);
        if (!refused.empty() || (file = fdopen(fd, "rb")) == nullptr) {
            if (refused.empty())
                refused = std::strerror(errno);
            close(fd);
            return path + ": " + refused;
        }
    }
    const std::string name = path == "-" ? "standard input" : path;
    image.clear();
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && image.size() <= limit)
        image.insert(image.end(), buffer, buffer + n);
    const bool failed = std::ferror(file) != 0;
    if (file != stdin)
        std::fclose(file);
    if (failed)
        return name + ": " + std::strerror(EIO);
    if (image.size() > limit)
        return name + ": larger than the EEPROM (" + std::to_string(limit) + " bytes)";
    return {};
}

// The image read to standard output, whole: exit status 0, or 4 when it
// could not be written (a short write leaves the stream's error set).
int WriteImageOut(const std::vector<std::uint8_t> &memory)
{
    std::fwrite(memory.data(), 1, memory.size(), stdout);
    return FlushOutput();
}

} // namespace

int Eeprom(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    const std::string &action = command.operands[0];
    const std::string &path = command.operands[1];
    const bool toStdout = action == "read" && path == "-";
    ops::Eeprom eeprom{master, ops::FindEepromType(command.eepromType), std::uint8_t(command.eepromAddress), {}};
    const std::uint32_t offset = command.eepromOffset;
    const std::uint32_t room = command.eepromSize.value_or(eeprom.type->size - offset);
    std::vector<std::uint8_t> file;
    if (action != "read") {
        if (std::string error = ReadImage(path, room, file); !error.empty()) {
            PrintError(where, "eeprom " + action + ": " + error);
            return kExitUsage;
        }
    }
    if (action == "write") {
        ProgressBar bar("writing");
        eeprom.progress = [&bar](std::uint32_t done, std::uint32_t total) { bar(done, total); };
        if (ops::Failure error = ops::WriteEeprom(eeprom, file, offset))
            return PrintFailure(where, "eeprom write", error);
    }
    std::vector<std::uint8_t> memory;
    if (action == "read" || !file.empty()) {
        ProgressBar bar(action == "read" ? "reading" : "verifying");
        eeprom.progress = [&bar](std::uint32_t done, std::uint32_t total) { bar(done, total); };
        const std::uint32_t count = action == "read" ? room : std::uint32_t(file.size());
        if (ops::Failure error = ops::ReadEeprom(eeprom, memory, offset, count))
            return PrintFailure(where, "eeprom " + action, error);
    }
    if (toStdout) {
        if (const int status = WriteImageOut(memory); status != kExitDone)
            return status;
    } else if (action == "read") {
        const std::string text(memory.begin(), memory.end());
        if (const FrameFileSave saved = SaveTextFile(path, text); !saved.ok) {
            PrintError(where, "eeprom read: " + SaveFailureText(path, saved) + "; " + WhatTheSaveLeft(saved, "image"));
            return kExitDevice;
        }
    }
    std::optional<ops::Difference> difference;
    if (action != "read")
        difference = ops::FirstDifference(file, memory);
    const std::uint32_t at = difference ? offset + difference->offset : 0;
    char position[16];
    std::snprintf(position, sizeof position, "0x%04X", unsigned(at));
    const std::size_t bytes = action == "read" ? memory.size() : file.size();
    if (difference)
        PrintError(where, "eeprom " + action + ": the EEPROM differs from " + (path == "-" ? "standard input" : path) +
                              " at offset " + position + ": the file holds " + Hex2(difference->expected) +
                              ", the EEPROM " + Hex2(difference->actual));
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("type", command.eepromType)
            .Text("address", Hex2(command.eepromAddress))
            .Number("addressValue", command.eepromAddress)
            .Number("offset", offset)
            .Number("bytes", std::int64_t(bytes));
        if (action != "read")
            object.Bool("verified", !difference);
        if (difference) {
            object.Text("firstDifference", position)
                .Number("firstDifferenceOffset", at)
                .Number("expected", difference->expected)
                .Number("actual", difference->actual);
            PrintFailedJson(object, kExitMismatch);
        } else {
            PrintJson(object);
        }
    } else if (!difference) {
        std::fprintf(toStdout ? stderr : stdout, "%s: %zu bytes %s\n", command.eepromType.c_str(), bytes,
                     action == "read" ? "read" : action == "write" ? "written and verified" : "verified");
    }
    return difference ? kExitMismatch : kExitDone;
}

int JtagScan(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    const ops::JtagScanResult result = ops::ScanJtag(master);
    if (result.error)
        return PrintFailure(where, "jtag-scan", result.error);
    std::vector<std::string> lines;
    std::vector<std::string> items;
    for (std::size_t d = 0; d < result.devices.size(); ++d) {
        const ops::JtagDevice &device = result.devices[d];
        char line[160];
        const std::string ir = device.irLength > 0 ? std::to_string(device.irLength) : "?";
        JsonObject item;
        item.Number("tap", std::int64_t(d)).Number("irLength", device.irLength);
        if (device.idcode) {
            const ops::JedecId jedec = ops::JedecOf(*device.idcode);
            std::snprintf(line, sizeof line,
                          "tap %zu: irlen %s, idcode 0x%08X (bank %d, code 0x%02X; part 0x%04X, version %d)", d,
                          ir.c_str(), *device.idcode, jedec.bank, jedec.code, jedec.part, jedec.version);
            char id[16];
            std::snprintf(id, sizeof id, "0x%08X", *device.idcode);
            item.Text("idcode", id).Number("idcodeValue", *device.idcode).Number("bank", jedec.bank).Number("code", jedec.code).Number("part", jedec.part)
                .Number("version", jedec.version);
        } else {
            std::snprintf(line, sizeof line, "tap %zu: irlen %s, no IDCODE", d, ir.c_str());
        }
        lines.push_back(line);
        items.push_back(item.Str());
    }
    if (command.json) {
        PrintJson(CommandObject(command).Number("taps", std::int64_t(result.devices.size()))
                      .Number("irTotal", result.irTotal)
                      .Raw("chain", JsonList(items)));
    } else {
        std::printf("%zu TAP%s on the chain, %d IR bits\n", result.devices.size(),
                    result.devices.size() == 1 ? "" : "s", result.irTotal);
        PrintLines(lines);
    }
    return kExitDone;
}

int BusClock(const Command &command, const ops::MasterRef &master, frame::CellKind bus, std::string_view where,
             std::uint32_t &clockHz)
{
    if (ops::Failure error = ops::BusClock(master, bus, command.clockHz, clockHz))
        return PrintFailure(where, "--clock", error);
    if (command.clockHz && *command.clockHz != 0 && *command.clockHz != clockHz)
        PrintError(where, "--clock " + std::to_string(*command.clockHz) + ": the master holds its " +
                              (bus == frame::CellKind::I2c ? "I2C" : "TCK") + " clock to " + std::to_string(clockHz) +
                              " Hz");
    return kExitDone;
}

int WriteVcd(const Command &command, std::span<const std::uint32_t> sent, std::span<const std::uint32_t> received,
             std::uint32_t clockHz, std::string_view where)
{
    if (command.vcd.empty())
        return kExitDone;
    const decode::Waveform wave = decode::WaveformOf(sent, received, clockHz);
    if (const FrameFileSave saved = SaveTextFile(command.vcd, decode::VcdText(wave)); !saved.ok) {
        PrintError(where, "--vcd " + SaveFailureText(command.vcd, saved) + "; " + WhatTheSaveLeft(saved, "waveform"));
        return kExitDevice;
    }
    return kExitDone;
}

int RunBusJob(const Command &command, const ops::MasterRef &target, frame::CellKind bus, BusJob job,
              std::string_view where)
{
    ops::BusTrace trace;
    if (const int status = BusClock(command, target, bus, where, trace.clockHz); status != kExitDone)
        return status;
    // SIGINT and SIGTERM stop the job at its next frame boundary.
    const StopSignals signals({SIGINT, SIGTERM});
    const std::function<bool()> stopAsked = [] { return StopSignals::Caught() != 0; };
    ops::BusMaster master{target, command.vcd.empty() ? nullptr : &trace, trace.clockHz};
    master.stopAsked = &stopAsked;
    const int status = job(command, master, where);
    // The waveform of what ran, a failed job's too: it shows where it failed.
    const int written = WriteVcd(command, trace.sent, trace.received, trace.clockHz, where);
    // A job a signal stopped (its message said so) ends as the signal asks:
    // 130 for SIGINT, 143 for SIGTERM.
    if (StopSignals::Caught() != 0 && status != kExitDone)
        return 128 + StopSignals::Caught();
    return status != kExitDone ? status : written;
}

} // namespace cli
