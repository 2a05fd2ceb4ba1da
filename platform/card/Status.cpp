// Status.cpp: the status code table.
#include "platform/card/Status.h"

#include <array>

namespace bench {

namespace {

constexpr std::array<StatusInfo, 15> kStatuses{{
    {PLX_STATUS_OK, "OK", "done"},
    {PLX_STATUS_NULL_PARAM, "NULL_PARAM", "a required pointer was null"},
    {PLX_STATUS_INVALID_HANDLE, "INVALID_HANDLE", "null or unknown device handle"},
    {PLX_STATUS_NO_DEVICE, "NO_DEVICE", "nothing answers at that location"},
    {PLX_STATUS_OPEN_FAILED, "OPEN_FAILED", "the card refused to open"},
    {PLX_STATUS_NOT_INITIALISED, "NOT_INITIALISED", "master descriptor not filled by VizuvaduridInit"},
    {PLX_STATUS_INVALID_ARG, "INVALID_ARG", "an argument out of its range"},
    {PLX_STATUS_UNSUPPORTED, "UNSUPPORTED", "the card's registers cannot be reached (a BAR not mapped)"},
    {PLX_STATUS_IO_ERROR, "IO_ERROR", "the operating system refused the access"},
    {PLX_STATUS_FIFO_FULL, "FIFO_FULL", "the emitter FIFO could not take every word"},
    {PLX_STATUS_CARD_GONE, "CARD_GONE", "the card no longer answers: it went away (a register read all ones, or its files say it left)"},
    {PLX_STATUS_TIMEOUT, "TIMEOUT", "a register did not reach the awaited value in time"},
    {PLX_STATUS_IN_USE, "IN_USE", "another process holds the card, or a kernel driver is bound to it"},
    {PLX_STATUS_BAD_SETUP, "BAD_SETUP",
     "the card's setup (its EEPROM: LAS0, a BAR's size) does not suit the masters: refused at open"},
    {PLX_STATUS_NO_ACCESS, "NO_ACCESS",
     "the system refused to map the card's registers (the files' rights, or the kernel's lockdown)"},
}};

// Scans in table order and gives null for a code without an entry, so both callers test the result
// before using it. The array's size is spelled out, so a new code needs it raised too.
const StatusInfo *Find(PlxStatus status)
{
    for (const StatusInfo &info : kStatuses)
        if (info.code == status)
            return &info;
    return nullptr;
}

} // namespace

std::span<const StatusInfo> Statuses() { return kStatuses; }

std::string_view StatusName(PlxStatus status)
{
    const StatusInfo *info = Find(status);
    return info != nullptr ? info->name : "UNKNOWN";
}

const char *StatusText(PlxStatus status)
{
    const StatusInfo *info = Find(status);
    return info != nullptr ? info->text : "unknown status code";
}

} // namespace bench
