// MasterCalls.cpp: libDalvo.so's register calls: init, reset, the FIFOs,
// status and control, each a short sequence of accesses to the master's
// register block (docs/registers.md).
#include <algorithm>
#include <chrono>

#include "platform/record/CallLine.h"
#include "platform/card/EndingSignals.h"
#include "platform/bench/Runtime.h"
#include "platform/dalvo/MasterAccess.h"

using bench::CallLine;
using bench::Runtime;
using dalvo::ArrayUsable;
using dalvo::DescriptorName;
using dalvo::Master;
using dalvo::Reach;

namespace {

namespace registers = regs::master;

// Where the warm-up leaves the sum of the words it read, so that the reads
// are made.
volatile std::uint32_t s_warmSink = 0;

// A master reset takes a few local bus clocks; a card that still shows it
// running after this long is not going to finish.
constexpr auto kResetBound = std::chrono::milliseconds(10);

// Writes the reset command and waits, within the bound, until COMMAND no
// longer shows it running.
PlxStatus ResetMaster(const Master &master)
{
    PlxStatus status = dalvo::Write(master, registers::kCommand, registers::kCommandReset);
    const auto deadline = std::chrono::steady_clock::now() + kResetBound;
    for (bool last = false; status == PLX_STATUS_OK; last = std::chrono::steady_clock::now() >= deadline) {
        std::uint32_t command = 0;
        status = dalvo::Read(master, registers::kCommand, command);
        if (status != PLX_STATUS_OK)
            break;
        if (command == regs::kAllOnes)
            return PLX_STATUS_CARD_GONE;
        if ((command & registers::kCommandReset) == 0)
            return PLX_STATUS_OK;
        if (last)
            return PLX_STATUS_TIMEOUT;
    }
    return status;
}

// The words go to the emitter port with CONTROL.HOLD set, and CONTROL is
// then written back as the caller last set it: the engine meets the frame
// only once all of it is in the FIFO, however long the writer is held
// between two stores (a preempted process, a page fault), so a frame never
// splits. CONTROL comes from the card's shadow (read once when unknown, a
// HOLD found there not kept), and the signals that would end the process
// inside the window wait until it closes.
PlxStatus WriteHeld(const Master &master, const uint32_t *words, int32_t count)
{
    bench::Card *card = Runtime::CardOf(master.handle);
    if (card == nullptr)
        return PLX_STATUS_NOT_INITIALISED;
    const std::size_t index = std::size_t(master.number - 1);
    const unsigned bit = 1u << index;
    if ((card->controlKnown & bit) == 0) {
        std::uint32_t control = 0;
        if (const PlxStatus status = dalvo::Read(master, registers::kControl, control); status != PLX_STATUS_OK)
            return status;
        if (control == regs::kAllOnes)
            return PLX_STATUS_CARD_GONE;
        card->control[index] = control & ~DALVO_CTRL_HOLD;
        card->controlKnown |= bit;
    }
    const std::uint32_t control = card->control[index];
    const bench::DeferredSignals deferred;
    PlxStatus status = dalvo::Write(master, registers::kControl, control | DALVO_CTRL_HOLD);
    if (status != PLX_STATUS_OK)
        return status;
    const PlxStatus written = dalvo::WritePort(master, registers::kEmitterPort, words, count);
    status = dalvo::Write(master, registers::kControl, control);
    return written != PLX_STATUS_OK ? written : status;
}

// What a master's CONTROL holds after a reset of it or of the card: its
// reset value once the reset is done, unknown when it failed.
void AfterReset(const Master &master, PlxStatus result)
{
    bench::Card *card = Runtime::CardOf(master.handle);
    if (card == nullptr)
        return;
    const std::size_t index = std::size_t(master.number - 1);
    card->control[index] = registers::kControlResetValue;
    if (result == PLX_STATUS_OK)
        card->controlKnown |= 1u << index;
    else
        card->controlKnown &= ~(1u << index);
}

} // namespace

extern "C" {

PlxStatus VizuvaduridInit(MasterDescriptor *master, int32_t masterNumber, PlxDeviceHandle device)
{
    PlxStatus result = PLX_STATUS_NULL_PARAM;
    if (master != nullptr) {
        // A port access of no word checks the handle and BAR2 and touches
        // nothing.
        const PlxStatus reach = PlxBarReadPort32(device, registers::kBar, 0, nullptr, 0);
        // The master numbers and blocks of the card's profile.
        const DalvoCardProfile &profile = bench::ProfileOf(Runtime::CardOf(device));
        if (reach == PLX_STATUS_INVALID_HANDLE)
            result = reach;
        else if (!DalvoCardHasMaster(&profile, masterNumber))
            result = PLX_STATUS_INVALID_ARG;
        else {
            // A card whose BAR2 cannot be reached gets a descriptor too, so
            // that every later call on it tells why it is refused.
            const std::uint32_t block = DalvoCardMasterBlock(&profile, masterNumber);
            dalvo::FillDescriptor(*master, device, masterNumber, block);
            const Master filled{device, block, masterNumber};
            std::uint32_t status = 0;
            result = reach != PLX_STATUS_OK ? reach : dalvo::ReadStatus(filled, status);
        }
        if (result == PLX_STATUS_INVALID_HANDLE || result == PLX_STATUS_INVALID_ARG)
            *master = MasterDescriptor{};
    }
    bench::Recorder &calls = Runtime::Of(device).Calls();
    if (calls.Recording())
        calls.Record(CallLine(calls, "VizuvaduridInit")
                           .Text(DescriptorName(master))
                           .Signed(masterNumber)
                           .Text(Runtime::HandleName(device))
                           .Status(result));
    return result;
}

PlxStatus VizuvaduridReset(MasterDescriptor *master)
{
    Master target;
    PlxStatus result = Reach(master, target);
    if (result == PLX_STATUS_OK)
        result = dalvo::Present(target, true);
    if (result == PLX_STATUS_OK) {
        result = ResetMaster(target);
        AfterReset(target, result);
    }
    bench::Recorder &calls = dalvo::CallsOf(master);
    if (calls.Recording())
        calls.Record(CallLine(calls, "VizuvaduridReset").Text(DescriptorName(master)).Status(result));
    return result;
}

// STATUS gives the emitter FIFO's level; the words go to the port in one
// run, held (WriteHeld). Those the FIFO cannot take it refuses itself (TX_OVERFLOW, LOST), and
// the call says so.
PlxStatus VizuvaduridEmitterFIFOWrite(MasterDescriptor *master, const uint32_t *words, int32_t count)
{
    Master target;
    const PlxStatus reached = Reach(master, target);
    PlxStatus result = reached;
    const bool usable = ArrayUsable(words, count, DALVO_FRAME_WORDS);
    if (result == PLX_STATUS_OK && !usable)
        result = count >= 0 && count <= DALVO_FRAME_WORDS ? PLX_STATUS_NULL_PARAM : PLX_STATUS_INVALID_ARG;
    std::uint32_t status = 0;
    if (result == PLX_STATUS_OK)
        result = dalvo::ReadStatus(target, status);
    if (result == PLX_STATUS_OK)
        result = WriteHeld(target, words, count);
    if (result == PLX_STATUS_OK &&
        std::uint32_t(count) > DALVO_EMITTER_FIFO_WORDS - std::min<std::uint32_t>(registers::EmitterLevel(status),
                                                                                  DALVO_EMITTER_FIFO_WORDS))
        result = PLX_STATUS_FIFO_FULL;
    bench::Recorder &calls = dalvo::CallsOf(target, reached);
    if (calls.Recording()) {
        CallLine line(calls, "VizuvaduridEmitterFIFOWrite");
        line.Text(DescriptorName(master));
        if (usable)
            line.Words(words, count);
        else
            line.Text(words == nullptr ? "null" : "[not read]");
        calls.Record(line.Signed(count).Status(result));
    }
    return result;
}

// The words are read, the window readied and, while calls are recorded, the
// line built and dropped, as the write would build it. While the journal is
// on (tests) the line would allocate the journal's copy, so it is left.
void VizuvaduridEmitterFIFOWarm(MasterDescriptor *master, const uint32_t *words, int32_t count)
{
    Master target;
    if (Reach(master, target) != PLX_STATUS_OK || !ArrayUsable(words, count, DALVO_FRAME_WORDS))
        return;
    std::uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += words[i];
    s_warmSink = sum;
    PlxBarWarmPort32(target.handle, registers::kBar, target.block + registers::kEmitterPort, words, count);
    bench::Recorder &calls = dalvo::CallsOf(master);
    if (calls.Recording() && !calls.Journaling()) {
        CallLine line(calls, "VizuvaduridEmitterFIFOWrite");
        line.Text(DescriptorName(master)).Words(words, count).Signed(count).Status(PLX_STATUS_OK);
    }
}

// STATUS gives the receiver FIFO's level; only that many words are taken
// from the port, so an empty FIFO is never read, and the rest of the
// `count` words read as the empty word.
PlxStatus VizuvaduridReceiverFIFORead(MasterDescriptor *master, uint32_t *words, int32_t count)
{
    PlxStatus result = PLX_STATUS_INVALID_ARG;
    const bool usable = ArrayUsable(words, count, DALVO_FIFO_READ_WORDS);
    if (usable) {
        Master target;
        result = Reach(master, target);
        std::uint32_t status = 0;
        if (result == PLX_STATUS_OK)
            result = dalvo::ReadStatus(target, status);
        const int32_t waiting = result == PLX_STATUS_OK ? std::min<int32_t>(count, int32_t(registers::ReceiverLevel(status))) : 0;
        if (waiting > 0)
            result = dalvo::ReadPort(target, registers::kReceiverPort, words, waiting);
        std::fill(words + (result == PLX_STATUS_OK ? waiting : 0), words + count, DALVO_FIFO_EMPTY_WORD);
    } else if (words == nullptr && count >= 0 && count <= DALVO_FIFO_READ_WORDS) {
        result = PLX_STATUS_NULL_PARAM;
    }
    bench::Recorder &calls = dalvo::CallsOf(master);
    if (calls.Recording()) {
        CallLine line(calls, "VizuvaduridReceiverFIFORead");
        line.Text(DescriptorName(master));
        if (usable)
            line.Words(words, count);
        else
            line.Text(words == nullptr ? "null" : "[not written]");
        calls.Record(line.Signed(count).Status(result));
    }
    return result;
}

PlxStatus VizuvaduridStatusRead(MasterDescriptor *master, uint32_t *status)
{
    PlxStatus result = PLX_STATUS_NULL_PARAM;
    if (status != nullptr) {
        Master target;
        result = Reach(master, target);
        std::uint32_t value = 0;
        if (result == PLX_STATUS_OK)
            result = dalvo::ReadStatus(target, value);
        // A card that no longer answers shows what it read: all ones.
        *status = result == PLX_STATUS_OK || result == PLX_STATUS_CARD_GONE ? value : 0;
    }
    bench::Recorder &calls = dalvo::CallsOf(master);
    if (calls.Recording()) {
        CallLine line(calls, "VizuvaduridStatusRead");
        line.Text(DescriptorName(master));
        if (status != nullptr)
            line.Number(*status);
        else
            line.Text("null");
        calls.Record(line.Status(result));
    }
    return result;
}

// The write is followed by a read of STATUS: it pushes the posted write
// through the bridge and tells whether the card still answers.
PlxStatus VizuvaduridCtrlWrite(MasterDescriptor *master, uint32_t value)
{
    Master target;
    PlxStatus result = Reach(master, target);
    if (result == PLX_STATUS_OK)
        result = dalvo::Present(target, false);
    if (result == PLX_STATUS_OK)
        result = dalvo::Write(target, registers::kControl, value);
    if (bench::Card *card = result == PLX_STATUS_OK ? Runtime::CardOf(target.handle) : nullptr) {
        card->control[std::size_t(target.number - 1)] = value;
        card->controlKnown |= 1u << (target.number - 1);
    }
    std::uint32_t status = 0;
    if (result == PLX_STATUS_OK)
        result = dalvo::ReadStatus(target, status);
    bench::Recorder &calls = dalvo::CallsOf(master);
    if (calls.Recording())
        calls.Record(CallLine(calls, "VizuvaduridCtrlWrite").Text(DescriptorName(master)).Number(value).Status(result));
    return result;
}

// The clock register is written when asked, then read back: the card
// holds a value out of its range, and the caller's waits follow what it
// holds.
PlxStatus VizuvaduridBusClock(MasterDescriptor *master, int32_t bus, const uint32_t *setHz, uint32_t *clockHz)
{
    Master target;
    PlxStatus result = Reach(master, target);
    if (result == PLX_STATUS_OK && bus != DALVO_BUS_I2C && bus != DALVO_BUS_JTAG)
        result = PLX_STATUS_INVALID_ARG;
    if (result == PLX_STATUS_OK)
        result = dalvo::Present(target, false);
    const std::uint32_t offset = bus == DALVO_BUS_I2C ? registers::kI2cClock : registers::kTckClock;
    if (result == PLX_STATUS_OK && setHz != nullptr)
        result = dalvo::Write(target, offset, *setHz);
    std::uint32_t value = 0;
    if (result == PLX_STATUS_OK)
        result = dalvo::Read(target, offset, value);
    if (result == PLX_STATUS_OK && value == regs::kAllOnes)
        result = PLX_STATUS_CARD_GONE;
    if (clockHz != nullptr)
        *clockHz = result != PLX_STATUS_OK ? 0 : bus == DALVO_BUS_I2C ? registers::I2cHz(value) : registers::TckHz(value);
    bench::Recorder &calls = dalvo::CallsOf(master);
    if (calls.Recording()) {
        CallLine line(calls, "VizuvaduridBusClock");
        line.Text(DescriptorName(master)).Signed(bus);
        if (setHz != nullptr)
            line.Number(*setHz);
        else
            line.Text("null");
        if (clockHz != nullptr)
            line.Number(*clockHz);
        else
            line.Text("null");
        calls.Record(line.Status(result));
    }
    return result;
}

} // extern "C"
