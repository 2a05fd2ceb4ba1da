// Session.cpp: the cards of a session and the commands that work on them.
#include "cli/Session.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/Json.h"
#include "master/LoopPacer.h"
#include "rules/Clamp.h"
#include "rules/FrameDecoder.h"
#include "rules/FrameLength.h"
#include "rules/HexFile.h"
#include "rules/HexText.h"

namespace cli {

namespace {

constexpr const char *kCycleCompleted = "Cycle completed   (Reset button)";

std::string Hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.*X", digits, static_cast<unsigned>(value));
    return text;
}

std::vector<std::string> HexWords(const std::uint32_t *words, int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(Hex(words[i], 8));
    return texts;
}

void PrintLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
}

void PrintJson(const JsonObject &object)
{
    std::printf("%s\n", object.Str().c_str());
}

JsonObject CommandObject(const Command &command)
{
    JsonObject object;
    object.Text("command", VerbName(command.verb));
    return object;
}

// A device call that did not answer OK: its message, and the exit status.
int DeviceFailure(std::string_view where, const char *call, PlxStatus status)
{
    PrintError(where, std::string(call) + ": " + StatusName(status));
    return kExitDevice;
}

// Ctrl+C during a write loop: the loop sees it at its next check, as the
// console's loop sees Stop.
volatile std::sig_atomic_t s_interrupted = 0;

void OnInterrupt(int)
{
    s_interrupted = 1;
}

class InterruptCatch {
public:
    InterruptCatch()
    {
        s_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = &OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptCatch() { sigaction(SIGINT, &m_previous, nullptr); }
    InterruptCatch(const InterruptCatch &) = delete;
    InterruptCatch &operator=(const InterruptCatch &) = delete;

private:
    struct sigaction m_previous {};
};

// "loop 17 of 1000" on a terminal, redrawn at most ten times a second so
// that a fast loop does not pay for the terminal.
class Progress {
public:
    explicit Progress(std::uint32_t loops) : m_loops(loops), m_shown(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { Clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Show(std::uint32_t loop)
    {
        if (!m_shown)
            return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::int64_t ms = std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        if (m_drawn && ms - m_lastMs < 100 && loop != m_loops)
            return;
        m_lastMs = ms;
        m_drawn = true;
        std::fprintf(stderr, "\rloop %u of %u", loop, m_loops);
        std::fflush(stderr);
    }

    // Takes the line off the terminal, before the run's closing text.
    void Clear()
    {
        if (m_drawn)
            std::fputs("\r\033[K", stderr);
        m_drawn = false;
    }

private:
    std::uint32_t m_loops;
    bool m_shown;
    bool m_drawn = false;
    std::int64_t m_lastMs = 0;
};

// A frame file, or words on standard input, by the frame files' rule.
struct FrameRead {
    std::array<std::uint32_t, DALVO_FRAME_WORDS> words{};
    int count = 0;
    std::string error;
};

FrameRead ReadFrame(const std::string &path)
{
    FrameRead frame;
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    const HexFileRead read =
        standardInput ? ReadHexStream(stdin, frame.words) : ReadHexFile(path.c_str(), frame.words);
    switch (read.failure) {
    case HexFileRead::Failure::None: break;
    case HexFileRead::Failure::NotRegular:
        frame.error = name + ": " + (read.error != 0 ? std::strerror(read.error) : "not a regular file");
        return frame;
    case HexFileRead::Failure::Open:
    case HexFileRead::Failure::Read:
    case HexFileRead::Failure::Close: frame.error = name + ": " + std::strerror(read.error); return frame;
    }
    if (read.stopped)
        frame.error = name + ": " + DescribeStop(read);
    else if (read.values == 0)
        frame.error = name + ": no words; a frame of 1 to " + std::to_string(DALVO_FRAME_WORDS) + " words is needed";
    else if (read.values > DALVO_FRAME_WORDS)
        frame.error = name + ": " + std::to_string(read.values) + " words; a frame holds " +
                      std::to_string(DALVO_FRAME_WORDS);
    frame.count = static_cast<int>(read.values);
    return frame;
}

std::vector<std::string> ReadBackJson(const std::uint32_t *words, int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        const decoder::ReadBack back = decoder::DecodeReadBack(words[i]);
        JsonObject item;
        item.Text("word", Hex(words[i], 8));
        switch (back.type) {
        case decoder::ReadBack::Type::Empty: item.Text("type", "empty"); break;
        case decoder::ReadBack::Type::I2cByte:
            item.Text("type", "i2c").Text("byte", Hex(back.byte, 2)).Text("ack", back.nack ? "NACK" : "ACK");
            break;
        case decoder::ReadBack::Type::JtagTdo: item.Text("type", "tdo").Text("byte", Hex(back.byte, 2)); break;
        case decoder::ReadBack::Type::Other: item.Text("type", "other"); break;
        }
        items.push_back(item.Str());
    }
    return items;
}

// The console's byte list of the command's bytes.
ByteList ListOf(const Command &command)
{
    ByteList list{};
    list.count = static_cast<std::int32_t>(command.bytes.size());
    std::copy(command.bytes.begin(), command.bytes.end(), list.bytes);
    return list;
}

} // namespace

std::string PositionOf(const CardEntry &card)
{
    return PositionText(card.record.busNumber, card.record.slotNumber);
}

void PrintError(std::string_view where, std::string_view text)
{
    std::fprintf(stderr, "mastertest-cli: %.*s%.*s\n", int(where.size()), where.data(), int(text.size()),
                 text.data());
}

std::string StatusName(PlxStatus status)
{
    return "0x" + Hex(status, 1) + " (" + PlxStatusText(status) + ")";
}

void Session::Start()
{
    BoardRecord table[kMaxBoards] = {};
    const int found = ScanPciBoards(table);
    m_cards.resize(std::size_t(found));
    for (int i = 0; i < found; ++i) {
        CardEntry &card = m_cards[std::size_t(i)];
        card.record = table[i];
        if (i >= kMaxOpenBoards)
            continue;
        DeviceLocation location{};
        SetLocation(location, card.record);
        card.openTried = true;
        PlxDeviceHandle handle = nullptr;
        card.openStatus = PlxPciDeviceOpen(&location, &handle);
        // A library that reports success without a handle counts as a
        // failed open, as in the console.
        if (card.openStatus != PLX_STATUS_OK || handle == nullptr)
            continue;
        card.handle = handle;
        for (int m = 0; m < kMastersPerBoard; ++m)
            VizuvaduridInit(&card.masters[m], m + 1, handle);
    }
}

int Session::SelectedIndex(const Command &command) const
{
    if (!command.card)
        return static_cast<int>(m_cards.size()) - 1; // the last found, as the console selects
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        if (m_cards[i].record.busNumber == command.card->bus && m_cards[i].record.slotNumber == command.card->slot)
            return static_cast<int>(i);
    return -1;
}

int Session::Select(const Command &command, std::string_view where, Target &target)
{
    const int index = SelectedIndex(command);
    if (index < 0) {
        if (command.card) {
            std::string found;
            for (const CardEntry &card : m_cards)
                found += (found.empty() ? "" : ", ") + PositionOf(card);
            PrintError(where, "-s " + PositionText(command.card->bus, command.card->slot) +
                                  ": no card there (found: " + (found.empty() ? "none" : found) + ")");
            return kExitUsage;
        }
        PrintError(where, "no PLX 9030 card found");
        return kExitDevice;
    }
    const CardEntry &card = m_cards[std::size_t(index)];
    const std::string position = PositionOf(card);
    if (!card.openTried) {
        PrintError(where, "card " + position + " is not open: only the first " + std::to_string(kMaxOpenBoards) +
                              " cards found are opened");
        return kExitDevice;
    }
    if (card.handle == nullptr) {
        PrintError(where, "card " + position + " is not open: " + StatusName(card.openStatus));
        return kExitDevice;
    }
    target = Target{&card, card.handle, const_cast<MasterDescriptor *>(&card.masters[0])};
    return kExitDone;
}

int Session::ReadStatusWord(const Target &target, std::string_view where, std::uint32_t &value)
{
    const PlxStatus status = VizuvaduridStatusRead(target.master1, &value);
    return status == PLX_STATUS_OK ? kExitDone : DeviceFailure(where, "VizuvaduridStatusRead", status);
}

int Session::ReadFifo(const Target &target, std::string_view where, std::span<std::uint32_t, DALVO_FIFO_READ_WORDS> words)
{
    const PlxStatus status = VizuvaduridReceiverFIFORead(target.master1, words.data(), DALVO_FIFO_READ_WORDS);
    return status == PLX_STATUS_OK ? kExitDone : DeviceFailure(where, "VizuvaduridReceiverFIFORead", status);
}

BufferRef *Session::RefreshBufferRef(MasterDescriptor *master)
{
    m_bufferRef.option = 0;
    m_bufferRef.master = master;
    return &m_bufferRef;
}

int Session::Execute(const Command &command, std::string_view where)
{
    if (command.verb == Verb::List)
        return List(command);
    const bool needsCard = !((command.verb == Verb::I2c || command.verb == Verb::Tdi || command.verb == Verb::Tms) &&
                             !command.send && !command.buffer);
    Target target{};
    if (needsCard) {
        if (const int status = Select(command, where, target); status != kExitDone)
            return status;
    }
    switch (command.verb) {
    case Verb::Reset: return Reset(command, target, where);
    case Verb::Status: return Status(command, target, where);
    case Verb::Read: return Read(command, target, where);
    case Verb::Ctrl: return Ctrl(command, target, where);
    case Verb::Write: return Write(command, target, where);
    case Verb::I2c:
    case Verb::I2cRead:
    case Verb::Tdi:
    case Verb::Tms: return BuildFrame(command, needsCard ? &target : nullptr, where);
    case Verb::ExpectRead: return ExpectRead(command, target, where);
    case Verb::ExpectStatus: return ExpectStatus(command, target, where);
    case Verb::List:
    case Verb::Run: break;
    }
    PrintError(where, VerbName(command.verb) + " cannot run here");
    return kExitUsage;
}

int Session::List(const Command &command)
{
    const int selected = SelectedIndex(command);
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const CardEntry &card = m_cards[i];
        const std::string position = PositionOf(card);
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", card.record.vendorId, card.record.deviceId);
        const bool opened = card.handle != nullptr;
        const std::string why = !card.openTried ? "only the first 4 cards found are opened"
                                : opened        ? ""
                                                : StatusName(card.openStatus);
        const bool isSelected = int(i) == selected;
        if (command.json) {
            JsonObject item;
            item.Text("position", position)
                .Number("bus", card.record.busNumber)
                .Number("slot", card.record.slotNumber)
                .Text("vendor", std::string(ids, 4))
                .Text("device", std::string(ids + 5, 4))
                .Text("name", card.record.name)
                .Bool("opened", opened)
                .Bool("selected", isSelected);
            if (!why.empty())
                item.Text("notOpened", why);
            cards.push_back(item.Str());
        } else {
            std::printf("%s %s %s%s%s\n", position.c_str(), ids, opened ? "opened" : "not opened: ",
                        why.c_str(), isSelected ? " (selected)" : "");
        }
    }
    if (command.json)
        PrintJson(CommandObject(command).Raw("cards", JsonList(cards)));
    return kExitDone;
}

int Session::Reset(const Command &command, const Target &target, std::string_view where)
{
    const PlxStatus status = PlxPciBoardReset(target.handle);
    if (status != PLX_STATUS_OK)
        return DeviceFailure(where, "PlxPciBoardReset", status);
    if (command.json)
        PrintJson(CommandObject(command).Text("card", PositionOf(*target.card)));
    return kExitDone;
}

int Session::Status(const Command &command, const Target &target, std::string_view where)
{
    std::uint32_t value = 0;
    if (const int failed = ReadStatusWord(target, where, value); failed != kExitDone)
        return failed;
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("status", Hex(value, 2));
        if (command.decode) {
            const decoder::Status flags = decoder::DecodeStatus(value);
            std::vector<std::string> names;
            for (const auto &[on, name] : {std::pair{flags.ack, "ACK"}, std::pair{flags.nack, "NACK"},
                                           std::pair{flags.busError, "BUS_ERROR"},
                                           std::pair{flags.rxOverflow, "RX_OVERFLOW"},
                                           std::pair{flags.txOverflow, "TX_OVERFLOW"}})
                if (on)
                    names.emplace_back(name);
            object.Raw("flags", JsonTexts(names))
                .Number("receiverLevel", flags.rxLevel)
                .Number("emitterLevel", flags.txLevel)
                .Text("decoded", decoder::DescribeStatus(value));
        }
        PrintJson(object);
    } else {
        std::printf("%s\n", command.decode ? decoder::DescribeStatus(value).c_str() : Hex(value, 2).c_str());
    }
    return kExitDone;
}

int Session::Read(const Command &command, const Target &target, std::string_view where)
{
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    if (const int failed = ReadFifo(target, where, words); failed != kExitDone)
        return failed;
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Raw("words", JsonTexts(HexWords(words.data(), DALVO_FIFO_READ_WORDS)));
        if (command.decode)
            object.Raw("decoded", JsonList(ReadBackJson(words.data(), DALVO_FIFO_READ_WORDS)));
        PrintJson(object);
    } else if (command.decode) {
        PrintLines(decoder::DescribeReadBack(words));
    } else {
        std::fputs(FormatFrameFileLines(words.data(), DALVO_FIFO_READ_WORDS).c_str(), stdout);
    }
    return kExitDone;
}

int Session::Ctrl(const Command &command, const Target &target, std::string_view where)
{
    const PlxStatus status = VizuvaduridCtrlWrite(target.master1, command.value);
    if (status != PLX_STATUS_OK)
        return DeviceFailure(where, "VizuvaduridCtrlWrite", status);
    if (command.json)
        PrintJson(CommandObject(command).Text("value", Hex(command.value, 2)));
    return kExitDone;
}

int Session::BuildFrame(const Command &command, const Target *target, std::string_view where)
{
    // As the console's buttons: the frame buffer cleared, the buffer call
    // (with --buffer, or the I2C read), the conversion, its length patch.
    m_frame.fill(0);
    ByteList list = ListOf(command);
    std::int64_t words = 0;
    PlxStatus bufferStatus = PLX_STATUS_OK;
    const char *bufferCall = nullptr;
    switch (command.verb) {
    case Verb::I2c:
        if (command.buffer) {
            // The first entry stands for the frame's first byte: the data
            // after it go to the buffer. An empty list writes nothing.
            if (list.count == 0) {
                PrintError(where, "i2c --buffer: no byte, so nothing is written to the I2C buffer");
            } else {
                bufferCall = "I2cBufferWrite";
                bufferStatus = I2cBufferWrite(RefreshBufferRef(target->master1), DALVO_I2C_MODE_EEPROM,
                                              list.bytes + 1, list.count - 1);
                list.bytes[0] = DALVO_I2C_BUFFER_FRAME;
            }
        }
        words = I2ctoDalvo(list.bytes, m_frame.data(), list.count);
        ApplyI2cLengthPatch(m_frame, list.count);
        break;
    case Verb::I2cRead:
        bufferCall = "I2cBufferRead";
        bufferStatus =
            I2cBufferRead(RefreshBufferRef(target->master1), DALVO_I2C_MODE_EEPROM, m_frame.data(), command.value);
        words = I2cReadWordCount(command.value);
        break;
    case Verb::Tdi:
    case Verb::Tms: {
        const bool tdi = command.verb == Verb::Tdi;
        if (command.buffer) {
            bufferCall = tdi ? "JtagBufTDIWrite" : "JtagBufTMSWrite";
            bufferStatus = (tdi ? &JtagBufTDIWrite : &JtagBufTMSWrite)(
                RefreshBufferRef(target->master1), DALVO_JTAG_MODE_REPLACE, list.bytes, list.count);
        }
        words = (tdi ? &TditoDalvo : &TmstoDalvo)(list.bytes, m_frame.data(), list.count);
        ApplyJtagLengthPatch(m_frame, list.count);
        break;
    }
    default: return kExitUsage;
    }
    if (bufferCall != nullptr && bufferStatus != PLX_STATUS_OK)
        return DeviceFailure(where, bufferCall, bufferStatus);
    const ClampedCount count = ClampWordCount(words);
    if (count.Cut())
        PrintError(where, DescribeCut(count, VerbName(command.verb), "frame words"));

    PlxStatus sendStatus = PLX_STATUS_OK;
    if (command.send && count.kept >= 1)
        sendStatus = VizuvaduridEmitterFIFOWrite(target->master1, m_frame.data(), count.kept);
    const std::span<const std::uint32_t> frame(m_frame.data(), std::size_t(count.kept));
    if (command.json) {
        JsonObject object = CommandObject(command);
        std::vector<std::string> bytes;
        for (const std::uint8_t byte : command.bytes)
            bytes.push_back(Hex(byte, 2));
        if (command.verb == Verb::I2cRead)
            object.Number("readCount", command.value);
        else
            object.Raw("bytes", JsonTexts(bytes));
        object.Raw("words", JsonTexts(HexWords(m_frame.data(), count.kept)))
            .Number("wordsPerBuffer", count.kept)
            .Bool("sent", command.send && sendStatus == PLX_STATUS_OK);
        if (command.decode)
            object.Raw("decoded", JsonTexts(decoder::DescribeFrameWords(frame)));
        PrintJson(object);
    } else {
        std::fputs(FormatFrameFileLines(m_frame.data(), count.kept).c_str(), stdout);
        if (command.decode)
            PrintLines(decoder::DescribeFrameWords(frame));
    }
    if (sendStatus != PLX_STATUS_OK)
        return DeviceFailure(where, "VizuvaduridEmitterFIFOWrite", sendStatus);
    return kExitDone;
}

int Session::Write(const Command &command, const Target &target, std::string_view where)
{
    const FrameRead frame = ReadFrame(command.path);
    if (!frame.error.empty()) {
        PrintError(where, "write: " + frame.error);
        return kExitUsage;
    }
    const std::span<const std::uint32_t> words(frame.words.data(), std::size_t(frame.count));
    if (command.decode && !command.json)
        PrintLines(decoder::DescribeFrameWords(words));

    // The console's loop: reset (when asked), the loop shown, the stop
    // check, the pause to ms/loop after the previous write, the write.
    const InterruptCatch interrupt;
    const FineTimerSlack slack;
    Progress progress(command.loops);
    LoopPacer pacer;
    std::uint32_t failed = 0;
    PlxStatus firstFailure = PLX_STATUS_OK;
    const char *failedCall = nullptr;
    auto note = [&](PlxStatus status, const char *call) {
        if (status == PLX_STATUS_OK)
            return;
        if (failed++ == 0) {
            firstFailure = status;
            failedCall = call;
        }
    };
    std::uint32_t loop = 1;
    bool interrupted = false;
    pacer.Start();
    for (; loop <= command.loops; ++loop) {
        if (command.resetEach)
            note(PlxPciBoardReset(target.handle), "PlxPciBoardReset");
        progress.Show(loop);
        if (s_interrupted != 0) {
            interrupted = true;
            break;
        }
        pacer.Pause(command.ms);
        note(VizuvaduridEmitterFIFOWrite(target.master1, frame.words.data(), frame.count),
             "VizuvaduridEmitterFIFOWrite");
        pacer.Start();
    }
    progress.Clear();
    const std::uint32_t completed = loop - 1;
    char text[64];
    if (interrupted)
        std::snprintf(text, sizeof text, "Interrupt : %d loop(s) completed.", static_cast<int>(completed));
    else
        std::snprintf(text, sizeof text, "%s", kCycleCompleted);
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("card", PositionOf(*target.card))
            .Number("wordsPerBuffer", frame.count)
            .Number("loops", command.loops)
            .Number("msPerLoop", command.ms)
            .Number("completed", completed)
            .Number("failedCalls", failed)
            .Text("text", text);
        if (command.decode)
            object.Raw("decoded", JsonTexts(decoder::DescribeFrameWords(words)));
        PrintJson(object);
    } else {
        std::printf("%s\n", text);
    }
    if (failed != 0) {
        PrintError(where, std::to_string(failed) + " device call(s) of the run failed, the first " +
                              std::string(failedCall) + ": " + StatusName(firstFailure));
        return kExitDevice;
    }
    return interrupted ? kExitInterrupted : kExitDone;
}

int Session::ExpectRead(const Command &command, const Target &target, std::string_view where)
{
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    if (const int failed = ReadFifo(target, where, words); failed != kExitDone)
        return failed;
    std::string mismatch;
    const std::size_t checked = command.restEmpty ? words.size() : command.words.size();
    for (std::size_t i = 0; i < checked && mismatch.empty(); ++i) {
        const bool listed = i < command.words.size();
        const std::uint32_t expected = listed ? command.words[i] : DALVO_FIFO_EMPTY_WORD;
        if (words[i] != expected)
            mismatch = "expect read: word " + std::to_string(i) + " is " + Hex(words[i], 8) + ", expected " +
                       Hex(expected, 8) + (listed ? "" : " (empty)");
    }
    if (!mismatch.empty()) {
        // What came back, decoded, so that the failure explains itself.
        std::string readBack;
        for (const std::string &line : decoder::DescribeReadBack(words))
            readBack += (readBack.empty() ? "" : ", ") + line;
        mismatch += "; the read: " + readBack;
    }
    if (command.json)
        PrintJson(CommandObject(command)
                      .Bool("held", mismatch.empty())
                      .Raw("words", JsonTexts(HexWords(words.data(), DALVO_FIFO_READ_WORDS))));
    if (!mismatch.empty()) {
        PrintError(where, mismatch);
        return kExitMismatch;
    }
    return kExitDone;
}

int Session::ExpectStatus(const Command &command, const Target &target, std::string_view where)
{
    std::uint32_t value = 0;
    if (const int failed = ReadStatusWord(target, where, value); failed != kExitDone)
        return failed;
    const bool held = value == command.value;
    if (command.json)
        PrintJson(CommandObject(command).Bool("held", held).Text("status", Hex(value, 2)));
    if (!held) {
        PrintError(where, "expect status: " + Hex(value, 2) + ", expected " + Hex(command.value, 2) + " (" +
                              decoder::DescribeStatus(value) + ")");
        return kExitMismatch;
    }
    return kExitDone;
}

} // namespace cli
