// Backends.h: the table of backends: the accepted MASTERTEST_BENCH forms and
// the backend a value names.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/card/Backend.h"

namespace bench {

struct BackendInfo {
    std::string_view name;
    std::string_view form; // how it is written
    std::string_view help; // one line
    // `argument` is what follows "NAME:" (none for a bare "NAME"). Returns
    // null and says why in `error` when the argument is malformed.
    std::unique_ptr<Backend> (*create)(std::optional<std::string_view> argument, std::string &error);
};

std::span<const BackendInfo> Backends();

// The backend a MASTERTEST_BENCH value names ("" = the default bench), its
// files opened (Backend::OpenFiles). On a null result, `fileRefused` (when
// given) tells a well-formed value whose file was refused from a malformed
// value: the accepted forms help only with the second.
std::unique_ptr<Backend> MakeBackend(std::string_view value, std::string &error, bool *fileRefused = nullptr);
// The accepted forms, one a line, from the table.
std::string AcceptedForms();

} // namespace bench
