// Status.h: the one vocabulary of status codes shared by both device
// libraries: code, short name (used in the trace) and text.
#pragma once

#include <span>
#include <string_view>

#include "devices/PlxApi.h"

namespace bench {

struct StatusInfo {
    PlxStatus code;
    std::string_view name; // "INVALID_ARG"
    const char *text;      // "an argument out of its range"
};

std::span<const StatusInfo> Statuses();
std::string_view StatusName(PlxStatus status); // "UNKNOWN" for a code not in the set
const char *StatusText(PlxStatus status);      // never null

} // namespace bench
