// TrappedWindow.h: a card's register window that runs the real mapping code
// (bench::ResourceWindow over resource files, mapped with mmap) with every
// access served by a register model through TrappedMapping. A test gives a
// simulated card such a window in place of its register model, so that the
// suites written over the model also run through the resource window.
#pragma once

#include <array>
#include <filesystem>
#include <memory>

#include "platform/machine/ResourceWindow.h"
#include "tests/support/trap/TrappedMapping.h"

namespace testsupport {

class TrappedWindow final : public bench::RegisterWindow {
public:
    // BAR0 (the bridge's 0x80 bytes) and BAR2 (0x2000) of `model`, each
    // through a resource file of its own in a fresh folder.
    TrappedWindow(std::unique_ptr<bench::RegisterWindow> model, const TrapOptions &options);
    ~TrappedWindow() override;
    TrappedWindow(const TrappedWindow &) = delete;
    TrappedWindow &operator=(const TrappedWindow &) = delete;

    // Whether both BARs were mapped and trapped.
    bool Trapped() const;
    void SetOptions(const TrapOptions &options);
    std::uint64_t Accesses() const;

    std::uint32_t BarSize(std::uint32_t bar) const override { return m_window->BarSize(bar); }
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override;
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override;
    PlxStatus ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words) override;
    PlxStatus WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words) override;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<bench::RegisterWindow> m_model;
    std::unique_ptr<bench::ResourceWindow> m_window;
    std::array<int, 2> m_files{-1, -1};
    std::array<int, 2> m_traps{-1, -1};
};

// The environment variable that makes TrapWhenAsked trap: the CTest variant
// "trapped." of a suite sets it.
constexpr const char *kTrapVariable = "MASTERTEST_TRAPPED_WINDOW";

// Gives the simulated card at bus/slot of the default bench, once opened, a
// TrappedWindow over a fresh register model of it. false when the card is
// no simulated one, is not open, or the mapping could not be trapped.
bool TrapCardWindow(std::uint32_t bus, std::uint32_t slot, const TrapOptions &options = {});
// The same when kTrapVariable is set (true otherwise, having done nothing).
bool TrapWhenAsked(std::uint32_t bus, std::uint32_t slot);

} // namespace testsupport
