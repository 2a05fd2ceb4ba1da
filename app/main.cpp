// main.cpp: entry point of the console; it reads no arguments.
#include <cstdio>
#include <cstdlib>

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
    if (!HasDisplay()) {
        std::fputs("mastertest: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                   "Run it in a desktop session, or under a virtual X server: xvfb-run -a mastertest\n",
                   stderr);
        return kExitNoDisplay;
    }
    return theApp.Run(argc, argv);
}
