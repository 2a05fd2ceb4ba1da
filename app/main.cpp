// main.cpp: entry point of the console; of its arguments it reads only
// --help and --version, answered before any window or display is touched.
#include <cstdio>
#include <cstdlib>

#include "app/InfoOptions.h"
#include "app/MasterTestApp.h"

namespace {

// Without a display Qt would abort with a bare platform error; say instead
// what to do.
bool HasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

constexpr int kExitNoDisplay = 3;

} // namespace

int main(int argc, char **argv)
{
    if (const auto text = InfoOptionText(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!HasDisplay()) {
        std::fputs("mastertest: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                   "Run it in a desktop session, or under a virtual X server: xvfb-run -a mastertest\n",
                   stderr);
        return kExitNoDisplay;
    }
    return theApp.Run(argc, argv);
}
