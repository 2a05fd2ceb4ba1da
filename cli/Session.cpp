// Session.cpp: the cards of a session and the commands that work on them;
// the write loop is in WriteLoop.cpp.
#include "cli/Session.h"

#include <cstdio>

#include "cli/Json.h"
#include "cli/Output.h"
#include "rules/Clamp.h"
#include "rules/FrameDecoder.h"
#include "rules/FrameLength.h"
#include "rules/HexText.h"

namespace cli {

namespace {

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
        case decoder::ReadBack::Type::I2cSamples:
        case decoder::ReadBack::Type::JtagSamples:
            item.Text("type", back.type == decoder::ReadBack::Type::I2cSamples ? "sda" : "tdo-samples")
                .Number("samples", back.samples)
                .Text("levels", Hex(back.levels, (back.samples + 3) / 4));
            break;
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
    CardEntry &card = m_cards[std::size_t(index)];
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
    target = Target{&card, card.handle, &card.masters[0]};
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
