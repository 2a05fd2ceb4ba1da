// ResourceWindow.h: the register window of a real card through the files
// Linux gives each PCI device: `resource` (where each BAR sits, how long it
// is) and `resourceN` (the BAR itself). A memory BAR is mapped and reached
// with volatile 32-bit loads and stores, under a MappingGuard: once the card
// has gone away every access answers PLX_STATUS_CARD_GONE. An I/O BAR is read and written with
// 4-byte pread/pwrite, which the kernel turns into port accesses.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/card/RegisterWindow.h"
#include "platform/machine/RegularFile.h"

namespace bench {

constexpr int kBarCount = 6;

// One of the first six lines of a `resource` file.
struct BarRegion {
    std::uint64_t start = 0;
    std::uint64_t size = 0; // 0: the device has no such BAR
    bool io = false;        // an I/O BAR; otherwise memory
    bool assigned = true;   // false: the kernel gave it no address (start 0, or marked unset or disabled)
};
using BarTable = std::array<BarRegion, kBarCount>;

// The table from the text of a `resource` file: lines "START END FLAGS" in
// hexadecimal, the first six for the BARs (fewer lines: the rest absent),
// any later ones (the ROM, a bridge's windows) not read. false and the
// number of the first malformed line in `error`.
bool ParseBarTable(std::string_view text, BarTable &bars, std::string &error);
// The same from the file at `path`; also false when it cannot be read or is
// not a regular file.
bool ReadBarTable(const std::string &path, BarTable &bars, std::string &error);

class ResourceWindow final : public RegisterWindow {
public:
    // Reaches every BAR of `bars` with a size through `deviceFolder`/resourceN,
    // each opened without following a symbolic link.
    // A BAR that cannot be reached reads as size 0 and its reason is added to
    // `notes` (one short sentence each, naming the file).
    // `readOnly`: the files are opened and mapped for reading alone (the
    // probe's look), and every write is refused with IO_ERROR.
    ResourceWindow(const std::string &deviceFolder, const BarTable &bars, std::vector<std::string> &notes,
                   bool readOnly = false);
    ResourceWindow(const ResourceWindow &) = delete;
    ResourceWindow &operator=(const ResourceWindow &) = delete;
    ~ResourceWindow() override;

    // Whether any BAR was reached.
    bool ReachesAny() const;
    // Whether a BAR's file answered ENODEV when it was opened or mapped: the
    // kernel removed the device, whose folder a tree (or a process that
    // kept its path) may still show.
    bool FoundGone() const { return m_foundGone; }
    // Why BAR `bar` was not reached: PLX_STATUS_NO_ACCESS when the system
    // refused its file or mapping (EACCES, EPERM: rights, lockdown), 0 for
    // a BAR reached, not asked for, or not reached otherwise.
    PlxStatus Refused(std::uint32_t bar) const { return bar < kBarCount ? m_refused[bar] : 0; }

    std::uint32_t BarSize(std::uint32_t bar) const override;
    // CARD_GONE when the kept `config` answers ENODEV (the kernel removed
    // the device: its mapping stays and no access faults) or its IDs read
    // all ones, or when the device's folder is gone; IN_USE when a kernel
    // driver is bound to it now.
    PlxStatus Presence(std::string &why) override;
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override;
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override;
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override;
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override;

private:
    struct Reached {
        std::uint32_t size = 0;                    // 0: not reached
        void *mapping = nullptr;                   // a memory BAR's mapping
        std::size_t mappingLength = 0;
        volatile std::uint8_t *registers = nullptr; // where the BAR starts inside it
        int guard = -1;                             // its MappingGuard slot
        const std::atomic<bool> *gone = nullptr;    // and that slot's flag
        FileDescriptor ioFile;                      // an I/O BAR's file
    };
    bool Inside(std::uint32_t bar, std::uint32_t offset) const
    {
        return bar < kBarCount && offset % 4 == 0 && std::uint64_t(offset) + 4 <= m_bars[bar].size;
    }

    std::array<Reached, kBarCount> m_bars;
    std::string m_folder;
    FileDescriptor m_config; // the device's config, kept for Presence
    bool m_foundGone = false;
    bool m_readOnly = false;
    std::array<PlxStatus, kBarCount> m_refused{};
};

// What an operator can do about a refused open or mapping (EACCES, EPERM).
std::string RightsAdvice();

} // namespace bench
