// MasterOperations.cpp: the direct operations on one master or its card.
#include "ops/MasterOperations.h"

namespace ops {

PlxStatus ResetCard(const MasterRef &target)
{
    return PlxPciBoardReset(target.handle);
}

PlxStatus ResetMaster(const MasterRef &target)
{
    return VizuvaduridReset(target.master);
}

PlxStatus WriteFrame(const MasterRef &target, FrameRef frame)
{
    if (!WordCountFits(frame.count))
        return PLX_STATUS_INVALID_ARG;
    return VizuvaduridEmitterFIFOWrite(target.master, frame.words, static_cast<std::int32_t>(frame.count));
}

void WarmFrameWrite(const MasterRef &target, FrameRef frame)
{
    if (WordCountFits(frame.count))
        VizuvaduridEmitterFIFOWarm(target.master, frame.words, static_cast<std::int32_t>(frame.count));
}

PlxStatus ReadReceiver(const MasterRef &target, std::span<std::uint32_t> words)
{
    if (words.size() > DALVO_FIFO_READ_WORDS)
        return PLX_STATUS_INVALID_ARG;
    return VizuvaduridReceiverFIFORead(target.master, words.data(), static_cast<std::int32_t>(words.size()));
}

PlxStatus ReadStatus(const MasterRef &target, std::uint32_t &status)
{
    return VizuvaduridStatusRead(target.master, &status);
}

PlxStatus WriteControl(const MasterRef &target, std::uint32_t value)
{
    return VizuvaduridCtrlWrite(target.master, value);
}

} // namespace ops
