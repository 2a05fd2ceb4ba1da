// Backend.h: what the PCI library reaches through: the simulated bench,
// this machine's sysfs, or a dump file. Each backend is one file named after
// what it reaches; the table of backends gives the accepted MASTERTEST_BENCH
// forms.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "devices/PlxApi.h"
#include "platform/bench/Card.h"

namespace bench {

class Backend {
public:
    virtual ~Backend() = default;
    // Bus and slot are in range (checked by the caller); offset is a
    // multiple of 4 below 256.
    virtual std::uint32_t ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset,
                                     PlxStatus &status) = 0;
    // The card at bus/slot, opened, with its register window when one can
    // be reached; the backend keeps it.
    virtual PlxStatus Open(std::uint32_t bus, std::uint32_t slot, Card *&card) = 0;
    // A card of this backend, opened or not (bench control), or null.
    virtual Card *Find(std::uint32_t bus, std::uint32_t slot) = 0;
};

struct BackendInfo {
    std::string_view name;
    std::string_view form; // how it is written
    std::string_view help; // one line
    // `argument` is what follows "NAME:" (none for a bare "NAME"). Returns
    // null and says why in `error` when the argument is malformed.
    std::unique_ptr<Backend> (*create)(std::optional<std::string_view> argument, std::string &error);
};

std::span<const BackendInfo> Backends();

// The backend a MASTERTEST_BENCH value names ("" = the default bench).
std::unique_ptr<Backend> MakeBackend(std::string_view value, std::string &error);
// The accepted forms, one a line, from the table.
std::string AcceptedForms();

std::unique_ptr<Backend> MakeSimBackend(std::optional<std::string_view> argument, std::string &error);
std::unique_ptr<Backend> MakeSysfsBackend(std::optional<std::string_view> argument, std::string &error);
std::unique_ptr<Backend> MakeDumpBackend(std::optional<std::string_view> argument, std::string &error);

} // namespace bench
