// InfoOptions.cpp: the console's usage and version texts.
#include "app/InfoOptions.h"

#include <string_view>

#ifndef MASTERTEST_VERSION
// Turns the first recognised command-line argument into a finished text and leaves printing it to
// the caller. The scan returns at the first match, so the order of the arguments decides which
// text comes back. The version comes from MASTERTEST_VERSION when the build defines it.
#define MASTERTEST_VERSION "unknown"
#endif

namespace {

// The adjacent literals join into one string, so a new line of text needs its own "\n". The last
// one ends the text, which can be printed as it is.
constexpr const char *kHelp =
    "Usage: mastertest [--help | --version]\n"
    "\n"
    "The bench test console for PLX 9030 cards with four Vizuvadurid serial-bus\n"
    "masters: one dialog, \"Dalvo\". It reads \"plx-i2c.txt\" (the start-up I2C\n"
    "frame) from the current folder when a card is found. F1 opens the help, F2\n"
    "the Bus log of this session's device calls. Other arguments are ignored.\n"
    "\n"
    "Environment:\n"
    "  MASTERTEST_BENCH            the bench the device libraries drive: unset for one\n"
    "                              simulated card at bus 0, slot 0a; sim:CARD,... for\n"
    "                              simulated cards; sysfs[:ROOT] for this machine's PCI bus;\n"
    "                              dump:FILE for a machine as \"lspci -xxx\" wrote it\n"
    "  MASTERTEST_TRACE            a file the device libraries append one line a call to\n"
    "  MASTERTEST_TRACE_REGISTERS  1: the trace shows every register access too\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM\n"
    "                              where the window goes; without any, the console stops\n"
    "\n"
    "Exit status: 0 after a normal close; 1 \"plx-i2c.txt\" missing or unreadable at\n"
    "start-up (a card is present), or a frame file that cannot be opened or closed;\n"
    "2 a malformed MASTERTEST_BENCH; 3 no display.\n"
    "\n"
    "mastertest-cli runs the same operations from a shell or a script.\n";

} // namespace

// Starts at 1 because argv[0] holds the program's name. Arguments are compared whole, so
// "--help=x" does not match, while "foo --version --help" gives the version.
std::optional<std::string> InfoOptionText(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return std::string(kHelp);
        if (arg == "--version")
            return std::string("mastertest ") + MASTERTEST_VERSION + "\n";
    }
    return std::nullopt;
}
