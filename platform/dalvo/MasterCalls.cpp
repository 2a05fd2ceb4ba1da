// MasterCalls.cpp: libDalvo.so's register calls: init, reset, the FIFOs,
// status and control.
#include <algorithm>

#include "CallLine.h"
#include "MasterAccess.h"

using bench::CallLine;
using bench::Runtime;
using dalvo::ArrayUsable;
using dalvo::Reach;

extern "C" {

PlxStatus VizuvaduridInit(MasterDescriptor *master, int32_t masterNumber, PlxDeviceHandle device)
{
    Runtime &runtime = Runtime::Get();
    PlxStatus result = PLX_STATUS_NULL_PARAM;
    if (master != nullptr) {
        bench::Card *card = runtime.CardOf(device);
        if (card == nullptr)
            result = PLX_STATUS_INVALID_HANDLE;
        else if (masterNumber < 1 || masterNumber > bench::kMastersPerCard)
            result = PLX_STATUS_INVALID_ARG;
        else {
            // A sysfs card gets a descriptor too, so that every later call
            // on it tells why it is refused.
            runtime.Fill(*master, *card, masterNumber);
            result = card->simulated ? PLX_STATUS_OK : PLX_STATUS_UNSUPPORTED;
            if (card->simulated)
                card->Master(masterNumber);
        }
        if (result != PLX_STATUS_OK && result != PLX_STATUS_UNSUPPORTED)
            *master = MasterDescriptor{};
    }
    if (runtime.Recording())
        runtime.Record(CallLine("VizuvaduridInit")
                           .Text(runtime.DescriptorName(master))
                           .Signed(masterNumber)
                           .Text(runtime.HandleName(device))
                           .Status(result));
    return result;
}

PlxStatus VizuvaduridReset(MasterDescriptor *master)
{
    bench::SimMaster *sim = nullptr;
    const PlxStatus result = Reach(master, sim);
    if (result == PLX_STATUS_OK)
        sim->Reset();
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording())
        runtime.Record(CallLine("VizuvaduridReset").Text(runtime.DescriptorName(master)).Status(result));
    return result;
}

PlxStatus VizuvaduridEmitterFIFOWrite(MasterDescriptor *master, const uint32_t *words, int32_t count)
{
    bench::SimMaster *sim = nullptr;
    PlxStatus result = Reach(master, sim);
    const bool usable = ArrayUsable(words, count, DALVO_FRAME_WORDS);
    if (result == PLX_STATUS_OK && !usable)
        result = count >= 0 && count <= DALVO_FRAME_WORDS ? PLX_STATUS_NULL_PARAM : PLX_STATUS_INVALID_ARG;
    if (result == PLX_STATUS_OK)
        result = sim->Emit(std::span(words, std::size_t(count)));
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording()) {
        CallLine line("VizuvaduridEmitterFIFOWrite");
        line.Text(runtime.DescriptorName(master));
        if (usable)
            line.Words(words, count);
        else
            line.Text(words == nullptr ? "null" : "[not read]");
        runtime.Record(line.Signed(count).Status(result));
    }
    runtime.NoteEmitterWrite();
    return result;
}

PlxStatus VizuvaduridReceiverFIFORead(MasterDescriptor *master, uint32_t *words, int32_t count)
{
    bench::SimMaster *sim = nullptr;
    PlxStatus result = PLX_STATUS_INVALID_ARG;
    const bool usable = ArrayUsable(words, count, DALVO_FIFO_READ_WORDS);
    if (usable) {
        result = Reach(master, sim);
        const std::span out(words, std::size_t(count));
        if (result == PLX_STATUS_OK)
            sim->Receive(out);
        else
            std::fill(out.begin(), out.end(), DALVO_FIFO_EMPTY_WORD);
    } else if (words == nullptr && count >= 0 && count <= DALVO_FIFO_READ_WORDS) {
        result = PLX_STATUS_NULL_PARAM;
    }
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording()) {
        CallLine line("VizuvaduridReceiverFIFORead");
        line.Text(runtime.DescriptorName(master));
        if (usable)
            line.Words(words, count);
        else
            line.Text(words == nullptr ? "null" : "[not written]");
        runtime.Record(line.Signed(count).Status(result));
    }
    return result;
}

PlxStatus VizuvaduridStatusRead(MasterDescriptor *master, uint32_t *status)
{
    bench::SimMaster *sim = nullptr;
    PlxStatus result = PLX_STATUS_NULL_PARAM;
    if (status != nullptr) {
        result = Reach(master, sim);
        *status = result == PLX_STATUS_OK ? sim->Status() : 0;
    }
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording()) {
        CallLine line("VizuvaduridStatusRead");
        line.Text(runtime.DescriptorName(master));
        if (status != nullptr)
            line.Number(*status);
        else
            line.Text("null");
        runtime.Record(line.Status(result));
    }
    return result;
}

PlxStatus VizuvaduridCtrlWrite(MasterDescriptor *master, uint32_t value)
{
    bench::SimMaster *sim = nullptr;
    const PlxStatus result = Reach(master, sim);
    if (result == PLX_STATUS_OK)
        sim->SetControl(value);
    Runtime &runtime = Runtime::Get();
    if (runtime.Recording())
        runtime.Record(
            CallLine("VizuvaduridCtrlWrite").Text(runtime.DescriptorName(master)).Number(value).Status(result));
    return result;
}

} // extern "C"
