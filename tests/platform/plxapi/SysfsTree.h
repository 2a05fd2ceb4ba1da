// SysfsTree.h: a sysfs-like tree in a temporary folder, written from a few
// lines of text so that a test shows its whole fixture at a glance. One
// device a line: "ADDRESS VENDOR:DEVICE [WORD...]", a WORD being
//   command=HHHH         the configuration Command register (default 0000)
//   barN=SIZE[@START]    a memory BAR: its line in `resource` and a regular
//                        file `resourceN` of SIZE bytes, zero-filled
//   ioN=SIZE             an I/O BAR, the same way
//   reset                a `reset` file
//   fifo=FILE            FILE (config, resource, resourceN) is a named pipe
//   driver=NAME          a `driver` link to the kernel driver NAME
//   cfgbarN=HEX          BAR N's register in configuration space, in place
//                        of the BAR's start (a BAR the two disagree on)
//   las0brd=HEX          a 9030's LAS0BRD in BAR0 (the other LAS0 registers
//                        hold what the masters need)
// A line "lockdown MODE" writes securityfs's lockdown file under the tree
// (ROOT/kernel/security/lockdown) with MODE (none, integrity,
// confidentiality) in brackets, as a kernel shows it.
// BARs start at 0xFE000000 + N * 0x10000 unless @START says otherwise; a
// 9030's BAR0 holds the bridge's LAS0 setup as its EEPROM writes it. The
// config file holds 64 bytes, as an unprivileged reader sees it, with each
// BAR's start in its register.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace testsupport {

class SysfsTree {
public:
    explicit SysfsTree(std::string_view lines);
    ~SysfsTree();
    SysfsTree(const SysfsTree &) = delete;
    SysfsTree &operator=(const SysfsTree &) = delete;

    // What follows "sysfs:" in MASTERTEST_BENCH.
    std::string Root() const { return m_root.string(); }
    // ROOT/bus/pci/devices/ADDRESS/FILE
    std::filesystem::path File(std::string_view address, std::string_view file) const;

    // The little-endian word at `offset` of a device's file, and its
    // writing (what a card's register holds before the test starts).
    std::uint32_t Word(std::string_view address, std::string_view file, std::uint64_t offset) const;
    void SetWord(std::string_view address, std::string_view file, std::uint64_t offset, std::uint32_t value) const;
    // Every word of the file that is not 0, by offset.
    std::map<std::uint64_t, std::uint32_t> NonZeroWords(std::string_view address, std::string_view file) const;

private:
    std::filesystem::path m_root;
};

} // namespace testsupport
