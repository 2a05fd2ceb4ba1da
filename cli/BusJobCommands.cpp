// BusJobCommands.cpp: the bus job commands: operands in, the job run, its
// result printed as the tools engineers know print it (i2cdetect's grid,
// i2ctransfer's bytes, OpenOCD's TAP numbering).
#include "cli/BusJobCommands.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/Output.h"
#include "ops/Eeprom.h"
#include "ops/I2cScan.h"
#include "ops/I2cTransfer.h"
#include "ops/JtagScan.h"
#include "ops/Vcd.h"

namespace cli {

namespace {

std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// The signal that asked a job to stop (SIGINT, SIGTERM), or 0.
volatile std::sig_atomic_t s_jobSignal = 0;

void OnJobSignal(int signal) { s_jobSignal = signal; }

// SIGINT and SIGTERM stop the job at its next frame boundary while it runs.
class JobSignals {
public:
    JobSignals()
    {
        s_jobSignal = 0;
        struct sigaction action {};
        action.sa_handler = &OnJobSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_interrupt);
        sigaction(SIGTERM, &action, &m_terminate);
    }
    ~JobSignals()
    {
        sigaction(SIGINT, &m_interrupt, nullptr);
        sigaction(SIGTERM, &m_terminate, nullptr);
    }
    JobSignals(const JobSignals &) = delete;
    JobSignals &operator=(const JobSignals &) = delete;

private:
    struct sigaction m_interrupt {};
    struct sigaction m_terminate {};
};

int BusFailure(std::string_view where, std::string_view job, const std::string &error)
{
    PrintError(where, std::string(job) + ": " + error);
    return kExitDevice;
}

int I2cScan(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    const ops::I2cScanResult result = ops::ScanI2c(master);
    if (!result.error.empty())
        return BusFailure(where, "i2c-scan", result.error);
    if (command.json) {
        std::vector<std::string> addresses;
        for (std::uint8_t address : result.present)
            addresses.push_back(Hex2(address));
        PrintJson(CommandObject(command).Raw("addresses", JsonTexts(addresses)));
    } else {
        std::fputs(ops::I2cScanGrid(result.present).c_str(), stdout);
    }
    return kExitDone;
}

int I2cTransfer(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    std::vector<ops::I2cMessage> messages;
    if (std::string error = ops::ParseI2cMessages(command.operands, messages); !error.empty()) {
        PrintError(where, "i2c-transfer: " + error);
        return kExitUsage;
    }
    const ops::I2cTransferResult result = ops::TransferI2c(master, messages);
    if (!result.error.empty())
        return BusFailure(where, "i2c-transfer", result.error);
    std::vector<std::string> reads;
    const std::size_t done = result.nackMessage != 0 ? result.nackMessage - 1 : messages.size();
    for (std::size_t m = 0; m < done; ++m)
        if (messages[m].read)
            reads.push_back(ops::I2cBytesText(messages[m].data));
    std::string nack;
    if (result.nackMessage != 0) {
        const ops::I2cMessage &message = messages[result.nackMessage - 1];
        nack = "message " + std::to_string(result.nackMessage) + " (" + message.text + "), " +
               (result.nackByte == 0 ? "the address byte " + Hex2(unsigned(message.address) << 1 | (message.read ? 1 : 0))
                                     : "byte " + std::to_string(result.nackByte) + " (" +
                                           Hex2(message.data[result.nackByte - 1]) + ")") +
               ": not acknowledged";
    }
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Raw("reads", JsonTexts(reads));
        if (!nack.empty())
            object.Number("nackMessage", std::int64_t(result.nackMessage)).Number("nackByte", result.nackByte);
        PrintJson(object);
    } else {
        PrintLines(reads);
    }
    if (!nack.empty()) {
        PrintError(where, "i2c-transfer: " + nack);
        return kExitDevice;
    }
    return kExitDone;
}

// A progress bar on standard error when it is a terminal, redrawn in place.
class ProgressBar {
public:
    explicit ProgressBar(std::string_view what) : m_what(what), m_shown(isatty(STDERR_FILENO) == 1) {}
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
        const int filled = int(std::uint64_t(done) * kWidth / total);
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

// The file, refused when it is not a regular file or larger than `limit`.
std::string ReadImage(const std::string &path, std::uint32_t limit, std::vector<std::uint8_t> &image)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return path + ": " + std::strerror(errno);
    image.clear();
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && image.size() <= limit)
        image.insert(image.end(), buffer, buffer + n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return path + ": " + std::strerror(EIO);
    if (image.size() > limit)
        return path + ": larger than the EEPROM (" + std::to_string(limit) + " bytes)";
    return {};
}

int Eeprom(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    const std::string &action = command.operands[0];
    const std::string &path = command.operands[1];
    ops::Eeprom eeprom{master, ops::FindEepromType(command.eepromType), std::uint8_t(command.eepromAddress), {}};
    std::vector<std::uint8_t> file;
    if (action != "read") {
        if (std::string error = ReadImage(path, eeprom.type->size, file); !error.empty()) {
            PrintError(where, "eeprom " + action + ": " + error);
            return kExitUsage;
        }
    }
    if (action == "write") {
        ProgressBar bar("writing");
        eeprom.progress = [&bar](std::uint32_t done, std::uint32_t total) { bar(done, total); };
        if (std::string error = ops::WriteEeprom(eeprom, file); !error.empty())
            return BusFailure(where, "eeprom write", error);
    }
    std::vector<std::uint8_t> memory;
    {
        ProgressBar bar(action == "read" ? "reading" : "verifying");
        eeprom.progress = [&bar](std::uint32_t done, std::uint32_t total) { bar(done, total); };
        if (std::string error = ops::ReadEeprom(eeprom, memory); !error.empty())
            return BusFailure(where, "eeprom " + action, error);
    }
    if (action == "read") {
        const std::string text(memory.begin(), memory.end());
        if (std::string error = ops::SaveTextFile(path, text); !error.empty()) {
            PrintError(where, "eeprom read: " + error);
            return kExitDevice;
        }
    }
    const auto difference = action == "read" ? std::nullopt : ops::FirstDifference(file, memory);
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%04X", difference ? difference->offset : 0u);
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("type", command.eepromType).Text("address", Hex2(command.eepromAddress)).Number(
            "bytes", std::int64_t(action == "read" ? memory.size() : file.size()));
        if (action != "read")
            object.Bool("verified", !difference);
        if (difference)
            object.Text("firstDifference", offset);
        PrintJson(object);
    } else if (!difference) {
        std::printf("%s: %zu bytes %s\n", command.eepromType.c_str(), action == "read" ? memory.size() : file.size(),
                    action == "read" ? "read" : action == "write" ? "written and verified" : "verified");
    }
    if (difference) {
        PrintError(where, "eeprom " + action + ": the EEPROM differs from " + path + " at offset " + offset +
                              ": the file holds " + Hex2(difference->expected) + ", the EEPROM " +
                              Hex2(difference->actual));
        return kExitMismatch;
    }
    return kExitDone;
}

int JtagScan(const Command &command, const ops::BusMaster &master, std::string_view where)
{
    const ops::JtagScanResult result = ops::ScanJtag(master);
    if (!result.error.empty())
        return BusFailure(where, "jtag-scan", result.error);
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
            item.Text("idcode", id).Number("bank", jedec.bank).Number("code", jedec.code).Number("part", jedec.part)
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

} // namespace

int BusClock(const Command &command, const ops::MasterRef &master, frame::CellKind bus, std::string_view where,
             std::uint32_t &clockHz)
{
    if (std::string error = ops::BusClock(master, bus, command.clockHz, clockHz); !error.empty())
        return BusFailure(where, "--clock", error);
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
    const ops::Waveform wave = ops::WaveformOf(sent, received, clockHz);
    if (std::string error = ops::SaveTextFile(command.vcd, ops::VcdText(wave)); !error.empty()) {
        PrintError(where, "--vcd " + error);
        return kExitDevice;
    }
    return kExitDone;
}

int RunBusJob(const Command &command, const ops::MasterRef &target, std::string_view where)
{
    ops::BusTrace trace;
    const frame::CellKind bus = command.verb == Verb::JtagScan ? frame::CellKind::Jtag : frame::CellKind::I2c;
    if (const int status = BusClock(command, target, bus, where, trace.clockHz); status != kExitDone)
        return status;
    const JobSignals signals;
    const ops::BusMaster master{target, command.vcd.empty() ? nullptr : &trace, trace.clockHz, &s_jobSignal};
    int status = kExitUsage;
    switch (command.verb) {
    case Verb::I2cScan: status = I2cScan(command, master, where); break;
    case Verb::I2cTransfer: status = I2cTransfer(command, master, where); break;
    case Verb::Eeprom: status = Eeprom(command, master, where); break;
    case Verb::JtagScan: status = JtagScan(command, master, where); break;
    default: break;
    }
    // The waveform of what ran, a failed job's too: it shows where it failed.
    const int written = WriteVcd(command, trace.sent, trace.received, trace.clockHz, where);
    // A job a signal stopped (its message said so) ends as the signal asks:
    // 130 for SIGINT, 143 for SIGTERM.
    if (s_jobSignal != 0 && status != kExitDone)
        return 128 + s_jobSignal;
    return status != kExitDone ? status : written;
}

} // namespace cli
