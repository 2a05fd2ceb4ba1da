// SimBackend.h: the simulated bench's backend, made from what follows
// "sim:" (docs/bench.md).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/card/Backend.h"

namespace bench {

// The lines of the accepted-values text that say a simulated card's items.
std::string SimItemsHelp();

// Null, with the reason in `error`, for a malformed card list.
std::unique_ptr<Backend> MakeSimBackend(std::optional<std::string_view> argument, std::string &error);

} // namespace bench
