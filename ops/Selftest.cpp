// Selftest.cpp: the self-test of an opened card: reset, a loopback round
// trip on each master, an I2C address frame to the EEPROM on master 1.
#include "ops/Selftest.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "decode/FrameDecoder.h"
#include "ops/Frames.h"
#include "ops/MasterOperations.h"

namespace ops {

namespace {

// The loopback example of docs/real-card.md: the I2C frame of "A0".
constexpr std::uint32_t kLoopbackFrame[] = {0xDA010003, 0x00000001, 0x41404180, 0x40404040, 0x00C04D40};
// The eight-bit form: the 7-bit address 0x50 with the R/W bit 0, so the probe asks for a write and
// sends no data byte after the address.
constexpr std::uint8_t kEepromAddress = 0xA0;
// How long a frame may take to come back: the bus runs it in well under a
// millisecond; a card that keeps a frame longer does not answer it.
constexpr auto kFrameTimeLimit = std::chrono::milliseconds(200);

// Leading zeros are kept, so 1 reads 00000001; eight digits and the terminator fit well inside the
// buffer.
std::string HexWord(std::uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(word));
    return text;
}

// A step that failed on the refused call `call`: "SHOWN answers
// STATUS-TEXT", SHOWN the call's name or what the operator is told of it.
CheckStep Refused(std::string name, std::string call, PlxStatus status, std::string fix, std::string_view shown = {})
{
    std::string text = (shown.empty() ? call : std::string(shown)) + " answers " + PlxStatusText(status);
    CheckStep step{std::move(name), Verdict::Fail, text, std::move(fix)};
    step.failure = Failure{std::move(call), status, std::move(text)};
    return step;
}

// A frame's write and the STATUS reads that wait for it are told of as one.
constexpr std::string_view kFrameCallShown = "the frame's write or STATUS";

// The call a refused frame step names: the write when `written` says it
// was refused, else the STATUS read after it.
const char *FrameCall(PlxStatus written)
{
    return written != PLX_STATUS_OK ? "VizuvaduridEmitterFIFOWrite" : "VizuvaduridStatusRead";
}

// Polls STATUS until `done` holds for it or the time is up; false on a
// failed read (its status in `result`) or when the time ran out.
template <typename Done>
bool AwaitStatus(const MasterRef &master, Done done, std::uint32_t &status, PlxStatus &result)
{
    // The steady clock, so that setting the system's time cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + kFrameTimeLimit;
    for (;;) {
        // STATUS is read before the clock is looked at, so it is read at least once, and a change
        // during the last sleep still counts.
        result = ReadStatus(master, status);
        if (result != PLX_STATUS_OK)
            return false;
        if (done(status))
            return true;
        // Running out of time leaves `result` at PLX_STATUS_OK and the last word in `status`; the
        // callers tell a time-out from a failed read by that.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

CheckStep Loopback(const MasterRef &master, int number)
{
    const std::string name = "m" + std::to_string(number) + " loopback";
    const std::int64_t count = std::int64_t(std::size(kLoopbackFrame));
    PlxStatus result = WriteControl(master, DALVO_CTRL_LOOPBACK);
    if (result != PLX_STATUS_OK)
        return Refused(name, "VizuvaduridCtrlWrite", result, "see mastertest-cli probe");
    result = WriteFrame(master, {kLoopbackFrame, count});
    const char *frameCall = FrameCall(result);
    std::uint32_t status = 0;
    const bool back = result == PLX_STATUS_OK &&
                      AwaitStatus(master, [&](std::uint32_t word) { return decode::DecodeStatus(word).rxLevel >= count; },
                                  status, result);
    std::uint32_t words[DALVO_FIFO_READ_WORDS] = {};
    const PlxStatus read = ReadReceiver(master, words);
    const PlxStatus restored = WriteControl(master, 0);
    if (!back && result != PLX_STATUS_OK)
        return Refused(name, frameCall, result, "see mastertest-cli probe", kFrameCallShown);
    if (read != PLX_STATUS_OK)
        return Refused(name, "VizuvaduridReceiverFIFORead", read, "see mastertest-cli probe");
    std::string got;
    bool same = true;
    for (std::int64_t i = 0; i <= count; ++i) {
        const std::uint32_t expected = i < count ? kLoopbackFrame[i] : DALVO_FIFO_EMPTY_WORD;
        same = same && words[i] == expected;
        got += (got.empty() ? "" : " ") + HexWord(words[i]);
    }
    if (!same)
        return {name, Verdict::Fail, "read back " + got + " after " + std::to_string(count) + " words written",
                "the master's FIFOs or its local bus do not carry the words: reset the card and try again; if it "
                "stays, the card needs service"};
    if (restored != PLX_STATUS_OK)
        return Refused(name, "VizuvaduridCtrlWrite", restored, "reset the card");
    return {name, Verdict::Pass, std::to_string(count) + " words came back whole: " + got, {}};
}

CheckStep EepromProbe(const MasterRef &master)
{
    const char *name = "m1 eeprom";
    std::uint32_t frame[DALVO_FRAME_WORDS] = {};
    ByteList list{};
    list.bytes[0] = kEepromAddress;
    list.count = 1;
    const BuiltFrame built = BuildI2cFrame(frame, list);
    PlxStatus result = WriteFrame(master, {frame, built.words.kept});
    const char *frameCall = FrameCall(result);
    std::uint32_t status = 0;
    const auto answered = [](std::uint32_t word) { return (word & (DALVO_STATUS_ACK | DALVO_STATUS_NACK)) != 0; };
    const bool done = result == PLX_STATUS_OK && AwaitStatus(master, answered, status, result);
    std::uint32_t words[DALVO_FIFO_READ_WORDS] = {};
    ReadReceiver(master, words); // what the frame sent back, so that it does not stay
    if (result != PLX_STATUS_OK)
        return Refused(name, frameCall, result, "see mastertest-cli probe", kFrameCallShown);
    if (!done)
        return {name, Verdict::Fail, "the address frame did not end (STATUS " + decode::DescribeStatus(status) + ")",
                "the I2C bus is held: check SCL and SDA for a short or a device holding them low"};
    if ((status & DALVO_STATUS_ACK) != 0)
        return {name, Verdict::Pass, "a device acknowledges 0xA0 (the EEPROM)", {}};
    return {name, Verdict::Warn, "nothing acknowledges 0xA0 on master 1's I2C bus",
            "a card without an EEPROM there: nothing to do; otherwise check the EEPROM, its pull-ups and its wiring"};
}

} // namespace

Checklist SelfTestCard(CardSet &cards, std::int32_t index)
{
    Checklist list;
    const std::optional<MasterRef> first = cards.Master(index, 1);
    if (!first) {
        list.steps.push_back({"reset", Verdict::Fail, "the card is not open", "see mastertest-cli probe"});
        return list;
    }
    PlxStatus result = ResetCard(*first);
    if (result != PLX_STATUS_OK) {
        list.steps.push_back(Refused("reset", "PlxPciBoardReset", result, "see mastertest-cli probe"));
        return list;
    }
    list.steps.push_back({"reset", Verdict::Pass, "the bridge's software reset was held and cleared", {}});
    for (int number = 1; number <= CardMasters(cards.Record(std::uint32_t(index))); ++number)
        list.steps.push_back(Loopback(*cards.Master(index, number), number));
    list.steps.push_back(EepromProbe(*first));
    result = ResetCard(*first);
    if (result != PLX_STATUS_OK)
        list.steps.push_back(Refused("reset", "PlxPciBoardReset", result, "see mastertest-cli probe"));
    return list;
}

} // namespace ops
