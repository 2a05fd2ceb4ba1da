// MasterAccess.cpp: descriptor resolution for the master calls.
#include "MasterAccess.h"

#include <cstdio>

namespace dalvo {

PlxStatus Reach(const MasterDescriptor *descriptor, bench::SimMaster *&master)
{
    bench::Card *card = nullptr;
    int number = 0;
    const PlxStatus status = bench::Runtime::Get().Resolve(descriptor, card, number);
    if (status != PLX_STATUS_OK)
        return status;
    if (!card->simulated)
        return PLX_STATUS_UNSUPPORTED;
    master = &card->Master(number);
    return PLX_STATUS_OK;
}

std::string BufferRefName(const BufferRef *ref)
{
    if (ref == nullptr)
        return "null";
    char option[8];
    std::snprintf(option, sizeof option, "0x%X", unsigned(ref->option));
    return "{" + bench::Runtime::Get().DescriptorName(ref->master) + ", " + option + "}";
}

} // namespace dalvo
