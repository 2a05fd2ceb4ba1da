// Session.cpp: the cards of a session and the commands that work on them;
// the write loop is in FifoLoopCommand.cpp.
#include "cli/Session.h"

#include <cstdio>
#include <numeric>

#include "cli/BusJobCommands.h"
#include "cli/CardWait.h"
#include "cli/Json.h"
#include "cli/JtagServer.h"
#include "cli/Output.h"
#include "decode/FrameDecoder.h"
#include "ops/CardSelection.h"
#include "ops/Frames.h"
#include "ops/MasterOperations.h"
#include "rules/Clamp.h"
#include "rules/HexText.h"

namespace cli {

namespace {

std::vector<std::string> ReadBackJson(const std::uint32_t *words, int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        const decode::ReadBack back = decode::DecodeReadBack(words[i]);
        JsonObject item;
        item.Text("word", Hex(words[i], 8));
        switch (back.type) {
        case decode::ReadBack::Type::Empty: item.Text("type", "empty"); break;
        case decode::ReadBack::Type::I2cByte:
            item.Text("type", "i2c").Text("byte", Hex(back.byte, 2)).Text("ack", back.nack ? "NACK" : "ACK");
            break;
        case decode::ReadBack::Type::JtagTdo: item.Text("type", "tdo").Text("byte", Hex(back.byte, 2)); break;
        case decode::ReadBack::Type::I2cSamples:
        case decode::ReadBack::Type::JtagSamples:
            item.Text("type", back.type == decode::ReadBack::Type::I2cSamples ? "sda" : "tdo-samples")
                .Number("samples", back.samples)
                .Text("levels", Hex(back.levels, (back.samples + 3) / 4));
            break;
        case decode::ReadBack::Type::Other: item.Text("type", "other"); break;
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

std::string Session::PositionOf(std::uint32_t card) const
{
    const ops::BoardRecord &record = m_cards.Record(card);
    return CardPositionText(record.busNumber, record.slotNumber);
}

void Session::Start(std::uint32_t waitSeconds)
{
    m_waitSeconds = waitSeconds;
    m_cards.Scan();
}

void Session::Open(std::span<const std::uint32_t> indices)
{
    std::vector<std::uint32_t> untried;
    for (const std::uint32_t index : indices)
        if (ops::CardSet::OpenTried(index) && !m_cards.Tried(index))
            untried.push_back(index);
    OpenWaiting(m_cards, untried, m_waitSeconds);
}

int Session::SelectedIndex(const Command &command) const
{
    const ops::Selection chosen = ops::ChooseCard(m_cards, command.card);
    return chosen.refusal ? -1 : static_cast<int>(chosen.card);
}

int Session::Select(const Command &command, std::string_view where, CardTarget &target)
{
    // The card the command works on is opened at its first use, and no other.
    const ops::Selection selection = ops::SelectMaster(m_cards, command.card, command.master,
                                                       [this](std::uint32_t card) { Open(std::span(&card, 1)); });
    if (const std::optional<ops::SelectionRefusal> &refusal = selection.refusal) {
        const bool master = refusal->kind == ops::SelectionRefusal::Kind::MasterNumber;
        PrintError(where, refusal->Said(master ? "-m" : "-s"));
        return master ? kExitUsage : kExitDevice;
    }
    const std::uint32_t card = selection.card;
    if (!command.card && m_cards.Count() > 1 && !m_choiceTold) {
        // Said once a session, on standard error, so the output stays as it is.
        std::fprintf(stderr, "mastertest-cli: %u cards found: using %s, the last found (as the console selects); "
                             "-s BB:SS picks another (mastertest-cli list shows them)\n",
                     unsigned(m_cards.Count()), PositionOf(card).c_str());
        m_choiceTold = true;
    }
    target = CardTarget{card, selection.master};
    return kExitDone;
}

int Session::ReadStatusWord(const CardTarget &target, std::string_view where, std::uint32_t &value)
{
    const PlxStatus status = ops::ReadStatus(target.master, value);
    return status == PLX_STATUS_OK ? kExitDone : DeviceFailure(where, "VizuvaduridStatusRead", status);
}

int Session::ReadFifo(const CardTarget &target, std::string_view where, std::span<std::uint32_t, DALVO_FIFO_READ_WORDS> words)
{
    const PlxStatus status = ops::ReadReceiver(target.master, words);
    return status == PLX_STATUS_OK ? kExitDone : DeviceFailure(where, "VizuvaduridReceiverFIFORead", status);
}

int Session::Execute(const Command &command, std::string_view where)
{
    m_comparison = {};
    const CommandRow &row = *command.row;
    const bool selects = row.cards == CardUse::Selected ||
                         (row.cards == CardUse::WhenSent && (command.send || command.buffer));
    if (row.cards == CardUse::Opened) {
        std::vector<std::uint32_t> all(m_cards.Count());
        std::iota(all.begin(), all.end(), 0u);
        Open(all); // as the console opens them at start-up
    }
    CardTarget target{};
    if (selects) {
        if (const int status = Select(command, where, target); status != kExitDone)
            return status;
    }
    return row.run(*this, command, selects ? &target : nullptr, where);
}

int Session::JtagServer(const Command &command, const CardTarget &target, std::string_view where)
{
    return ServeJtag(command, target.master, PositionOf(target.card), where);
}

int Session::List(const Command &command, std::string_view where)
{
    const int selected = SelectedIndex(command);
    if (command.card && selected < 0) {
        CardTarget none{};
        return Select(command, where, none); // no card there
    }
    std::vector<std::string> cards;
    for (std::uint32_t i = 0; i < m_cards.Count(); ++i) {
        if (command.card && int(i) != selected)
            continue; // -s: that card only
        const ops::BoardRecord &record = m_cards.Record(i);
        const std::string position = PositionOf(i);
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", record.vendorId, record.deviceId);
        const bool opened = m_cards.Handle(i) != nullptr;
        const std::string why = !ops::CardSet::OpenTried(i) ? "only the first " + std::to_string(ops::kMaxOpenBoards) +
                                                                  " cards found are opened"
                                : opened                     ? ""
                                                             : ops::StatusCodeText(m_cards.OpenStatus(i));
        const bool isSelected = int(i) == selected;
        if (command.json) {
            JsonObject item;
            item.Text("position", position)
                .Number("bus", record.busNumber)
                .Number("slot", record.slotNumber)
                .Text("vendor", std::string(ids, 4))
                .Text("device", std::string(ids + 5, 4))
                .Text("name", record.name)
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
    // The cards the console's scan does not look at are shown, never opened.
    for (const PlxPciAddress &address : command.card ? std::vector<PlxPciAddress>{} : ops::CardsOutsideScan()) {
        const std::string note = "not scanned: " + ops::OutsideScanReason(address) +
                                 " (the console scans function 0 of domain 0000 on buses 00-03)";
        if (command.json)
            cards.push_back(JsonObject()
                                .Text("position", ops::AddressText(address))
                                .Text("vendor", "10b5")
                                .Text("device", "9030")
                                .Bool("opened", false)
                                .Text("notScanned", note)
                                .Str());
        else
            std::printf("%s 10b5:9030 %s\n", ops::AddressText(address).c_str(), note.c_str());
    }
    if (command.json)
        PrintJson(CommandObject(command).Raw("cards", JsonList(cards)));
    return kExitDone;
}

int Session::Reset(const Command &command, const CardTarget &target, std::string_view where)
{
    const PlxStatus status = ops::ResetCard(target.master);
    if (status != PLX_STATUS_OK)
        return DeviceFailure(where, "PlxPciBoardReset", status);
    if (command.json)
        PrintJson(CommandObject(command).Text("card", PositionOf(target.card)));
    return kExitDone;
}

int Session::Status(const Command &command, const CardTarget &target, std::string_view where)
{
    std::uint32_t value = 0;
    if (const int failed = ReadStatusWord(target, where, value); failed != kExitDone)
        return failed;
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("status", Hex(value, 2)).Number("value", value);
        if (command.decode) {
            const decode::Status flags = decode::DecodeStatus(value);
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
                .Text("decoded", decode::DescribeStatus(value));
        }
        PrintJson(object);
    } else {
        std::printf("%s\n", command.decode ? decode::DescribeStatus(value).c_str() : Hex(value, 2).c_str());
    }
    return kExitDone;
}

int Session::Read(const Command &command, const CardTarget &target, std::string_view where)
{
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    if (const int failed = ReadFifo(target, where, words); failed != kExitDone)
        return failed;
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Raw("words", JsonTexts(HexWords(words.data(), DALVO_FIFO_READ_WORDS)))
            .Raw("values", JsonNumbers(std::vector<std::int64_t>(words.begin(), words.end())));
        if (command.decode)
            object.Raw("decoded", JsonList(ReadBackJson(words.data(), DALVO_FIFO_READ_WORDS)));
        PrintJson(object);
    } else if (command.decode) {
        PrintLines(decode::DescribeReadBack(words));
    } else {
        std::fputs(FormatFrameFileLines(words.data(), DALVO_FIFO_READ_WORDS).c_str(), stdout);
    }
    return kExitDone;
}

int Session::Ctrl(const Command &command, const CardTarget &target, std::string_view where)
{
    const PlxStatus status = ops::WriteControl(target.master, command.value);
    if (status != PLX_STATUS_OK)
        return DeviceFailure(where, "VizuvaduridCtrlWrite", status);
    if (command.json)
        PrintJson(CommandObject(command).Text("value", Hex(command.value, 2)));
    return kExitDone;
}

int Session::BuildFrame(const Command &command, const CardTarget *target, std::string_view where, FrameButton button)
{
    // As the console's buttons: the frame buffer cleared, the buffer call
    // (with --buffer, or the I2C read), the conversion, its length patch.
    const ByteList list = ListOf(command);
    const std::optional<ops::MasterRef> master =
        target != nullptr ? std::optional<ops::MasterRef>(target->master) : std::nullopt;
    ops::BuiltFrame built;
    switch (button) {
    case FrameButton::I2c:
        built = command.buffer ? ops::BuildI2cBufferFrame(m_frame, list, master, m_bufferRef)
                               : ops::BuildI2cFrame(m_frame, list);
        if (built.buffer == ops::BufferCall::SkippedEmpty)
            PrintError(where, "i2c --buffer: no byte, so nothing is written to the I2C buffer");
        break;
    case FrameButton::I2cRead: built = ops::ReadI2cBuffer(m_frame, *master, command.value, m_bufferRef); break;
    case FrameButton::Tdi:
    case FrameButton::Tms: {
        const ops::JtagLine line = button == FrameButton::Tdi ? ops::JtagLine::Tdi : ops::JtagLine::Tms;
        built = command.buffer ? ops::BuildJtagBufferFrame(m_frame, line, list, master, m_bufferRef)
                               : ops::BuildJtagFrame(m_frame, line, list);
        break;
    }
    }
    if (built.BufferFailed())
        return DeviceFailure(where, built.bufferCallName, built.bufferStatus);
    const ClampedCount count = built.words;
    if (count.Cut())
        PrintError(where, DescribeCut(count, command.row->name, "frame words"));

    // The clock is only touched when asked for (as the console's buttons
    // never do), or read for the waveform's time axis.
    std::uint32_t clockHz = 0;
    if (command.send && (command.clockHz || !command.vcd.empty())) {
        const frame::CellKind bus =
            button == FrameButton::I2c || button == FrameButton::I2cRead ? frame::CellKind::I2c : frame::CellKind::Jtag;
        if (const int status = BusClock(command, target->master, bus, where, clockHz); status != kExitDone)
            return status;
    }
    PlxStatus sendStatus = PLX_STATUS_OK;
    if (command.send && count.kept >= 1)
        sendStatus = ops::WriteFrame(target->master, {m_frame.data(), count.kept});
    const std::span<const std::uint32_t> frame(m_frame.data(), std::size_t(count.kept));
    if (command.json) {
        JsonObject object = CommandObject(command);
        std::vector<std::string> bytes;
        for (const std::uint8_t byte : command.bytes)
            bytes.push_back(Hex(byte, 2));
        if (button == FrameButton::I2cRead)
            object.Number("readCount", command.value);
        else
            object.Raw("bytes", JsonTexts(bytes));
        object.Raw("words", JsonTexts(HexWords(m_frame.data(), count.kept)))
            .Number("wordsPerBuffer", count.kept)
            .Bool("sent", command.send && sendStatus == PLX_STATUS_OK);
        if (command.decode)
            object.Raw("decoded", JsonTexts(decode::DescribeFrameWords(frame)));
        PrintJson(object);
    } else {
        std::fputs(FormatFrameFileLines(m_frame.data(), count.kept).c_str(), stdout);
        if (command.decode)
            PrintLines(decode::DescribeFrameWords(frame));
    }
    if (sendStatus != PLX_STATUS_OK)
        return DeviceFailure(where, "VizuvaduridEmitterFIFOWrite", sendStatus);
    // What comes back stays in the receiver FIFO for a later read: the
    // waveform shows the levels the frame drives, its samples unknown.
    return command.send ? WriteVcd(command, frame, {}, clockHz, where) : kExitDone;
}

int Session::ExpectRead(const Command &command, const CardTarget &target, std::string_view where)
{
    std::array<std::uint32_t, DALVO_FIFO_READ_WORDS> words{};
    if (const int failed = ReadFifo(target, where, words); failed != kExitDone)
        return failed;
    std::string mismatch;
    const std::size_t checked = command.restEmpty ? words.size() : command.words.size();
    for (std::size_t i = 0; i < checked; ++i) {
        const std::string space = i == 0 ? "" : " ";
        if (i < command.words.size())
            m_comparison.expected += space + Hex(command.words[i], 8);
        m_comparison.actual += space + Hex(words[i], 8);
    }
    if (command.restEmpty)
        m_comparison.expected +=
            std::string(command.words.empty() ? "" : " ") + "then " + Hex(DALVO_FIFO_EMPTY_WORD, 8) + " (empty) to word 31";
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
        for (const std::string &line : decode::DescribeReadBack(words))
            readBack += (readBack.empty() ? "" : ", ") + line;
        mismatch += "; the read: " + readBack;
    }
    // A missed expectation is one object, its error in it.
    if (!mismatch.empty())
        PrintError(where, mismatch);
    if (command.json) {
        std::vector<std::string> expected;
        for (const std::uint32_t word : command.words)
            expected.push_back(Hex(word, 8));
        JsonObject object = CommandObject(command);
        object.Raw("expected", JsonTexts(expected))
            .Bool("expectedEmpty", command.restEmpty)
            .Bool("held", mismatch.empty()).Raw("words", JsonTexts(HexWords(words.data(), DALVO_FIFO_READ_WORDS)));
        if (mismatch.empty())
            PrintJson(object);
        else
            PrintFailedJson(object, kExitMismatch);
    }
    return mismatch.empty() ? kExitDone : kExitMismatch;
}

int Session::ExpectStatus(const Command &command, const CardTarget &target, std::string_view where)
{
    std::uint32_t value = 0;
    if (const int failed = ReadStatusWord(target, where, value); failed != kExitDone)
        return failed;
    const bool held = value == command.value;
    m_comparison = {Hex(command.value, 2), Hex(value, 2) + " (" + decode::DescribeStatus(value) + ")"};
    // A missed expectation is one object, its error in it.
    if (!held)
        PrintError(where, "expect status: " + Hex(value, 2) + ", expected " + Hex(command.value, 2) + " (" +
                              decode::DescribeStatus(value) + ")");
    if (command.json) {
        JsonObject object = CommandObject(command);
        object.Text("expected", Hex(command.value, 2)).Bool("held", held).Text("status", Hex(value, 2)).Number("value", value);
        if (held)
            PrintJson(object);
        else
            PrintFailedJson(object, kExitMismatch);
    }
    return held ? kExitDone : kExitMismatch;
}

} // namespace cli
