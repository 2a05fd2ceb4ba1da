// Failure.h: what made an operation fail, as one value the faces read: the
// device call refused and its status, or (every call answered OK) what went
// wrong on the bus, and the text the tool prints for it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "devices/PlxApi.h"

namespace ops {

struct Failure {
    // The device call that was refused ("VizuvaduridEmitterFIFOWrite"), ""
    // when none was: the bus stalled, a reply was lost, a byte was not
    // acknowledged.
    std::string call;
    // The call's status; PLX_STATUS_OK when no call was refused.
    PlxStatus status = PLX_STATUS_OK;
    // What the tool prints: "VizuvaduridStatusRead answered the card no
    // longer answers: ...", "the bus stopped before ...".
    std::string text;
    // A bus-level failure where the bus made no progress within its bound
    // (a timeout, as i2c-dev tells it).
    bool stalled = false;

    // Something failed: a call was refused, or there is a text to tell.
    explicit operator bool() const { return Refused() || !text.empty(); }
    // A device call was refused (not the bus).
    bool Refused() const { return status != PLX_STATUS_OK; }
};

// A status as the faces print it: "0x208 (the operating system refused the
// access)".
inline std::string StatusCodeText(PlxStatus status)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", unsigned(status));
    return std::string(code) + " (" + PlxStatusText(status) + ")";
}

// A refused call, worded "CALL answered STATUS-TEXT".
inline Failure CallFailure(std::string call, PlxStatus status)
{
    std::string text = call + " answered " + PlxStatusText(status);
    return Failure{std::move(call), status, std::move(text)};
}

// A failure with every device call answered OK.
inline Failure BusFailure(std::string text)
{
    return Failure{{}, PLX_STATUS_OK, std::move(text)};
}

// A bus that made no progress within its bound, every call answered OK.
inline Failure StallFailure(std::string text)
{
    return Failure{{}, PLX_STATUS_OK, std::move(text), true};
}

// `failure` with `prefix` before its text ("settck: "), call and status kept.
inline Failure Prefixed(std::string_view prefix, Failure failure)
{
    failure.text.insert(0, prefix);
    return failure;
}

} // namespace ops
