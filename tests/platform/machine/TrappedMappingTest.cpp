// TrappedMappingTest.cpp: the stand-in that runs the real resource window
// over a register model: each access reaches the model and none the file,
// all ones, a card that goes away (a real SIGBUS, told as CARD_GONE), and
// an access that is no aligned 32-bit load or store ends the test.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

#include "tests/support/trap/TrappedWindow.h"

using testsupport::TrapOptions;
using testsupport::TrappedWindow;

namespace {

// A model that keeps what was written and answers it back.
struct Registers final : bench::RegisterWindow {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> words;
    int accesses = 0;
    std::uint32_t BarSize(std::uint32_t bar) const override { return bar == 0 ? 0x80 : bar == 2 ? 0x2000 : 0; }
    PlxStatus Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value) override
    {
        ++accesses;
        value = words.contains({bar, offset}) ? words[{bar, offset}] : 0xA5A5A5A5;
        return PLX_STATUS_OK;
    }
    PlxStatus Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) override
    {
        ++accesses;
        words[{bar, offset}] = value;
        return PLX_STATUS_OK;
    }
    PlxStatus ReadPort32(std::uint32_t, std::uint32_t, std::span<std::uint32_t>) override { return PLX_STATUS_OK; }
    PlxStatus WritePort32(std::uint32_t, std::uint32_t, std::span<const std::uint32_t>) override
    {
        return PLX_STATUS_OK;
    }
};

class Trapped : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::TrapsAvailable())
            GTEST_SKIP() << "the trap decodes x86_64 instructions only";
    }
    std::unique_ptr<TrappedWindow> Make(Registers *&model, const TrapOptions &options = {})
    {
        auto owned = std::make_unique<Registers>();
        model = owned.get();
        auto window = std::make_unique<TrappedWindow>(std::move(owned), options);
        EXPECT_TRUE(window->Trapped());
        return window;
    }
};

TEST_F(Trapped, EachAccessOfTheResourceWindowIsServedByTheModel)
{
    Registers *model = nullptr;
    auto window = Make(model);
    const std::uint32_t burst[] = {0x1C0001A0, 0x000000FF};
    EXPECT_EQ(window->Write32(2, 0x1204, 0x12345678), PLX_STATUS_OK);
    EXPECT_EQ(window->WritePort32(2, 0x800, burst), PLX_STATUS_OK);
    std::uint32_t value = 0;
    EXPECT_EQ(window->Read32(2, 0x1204, value), PLX_STATUS_OK);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(window->Read32(0, 0x50, value), PLX_STATUS_OK);
    EXPECT_EQ(value, 0xA5A5A5A5u); // never written: the model's own answer, not the file's zeros
    EXPECT_EQ(model->words.at({2, 0x800}), 0x000000FFu); // a port keeps its last word
    EXPECT_EQ(model->accesses, 5);
    EXPECT_EQ(window->Accesses(), 5u);
}

TEST_F(Trapped, AllOnesIsACardThatDoesNotDecode)
{
    Registers *model = nullptr;
    TrapOptions options;
    options.allOnes = true;
    auto window = Make(model, options);
    EXPECT_EQ(window->Write32(2, 0x204, 1), PLX_STATUS_OK);
    std::uint32_t value = 0;
    EXPECT_EQ(window->Read32(2, 0x204, value), PLX_STATUS_OK);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(model->accesses, 0);
}

// The backing file is cut and the access runs on the real mapping: the
// kernel's SIGBUS reaches the window's guard, which answers CARD_GONE.
TEST_F(Trapped, ACardThatGoesAwayFaultsWithSigbusAndAnswersCardGone)
{
    Registers *model = nullptr;
    TrapOptions options;
    options.goneAfterAccesses = 2;
    auto window = Make(model, options);
    std::uint32_t value = 0;
    EXPECT_EQ(window->Read32(2, 0x200, value), PLX_STATUS_OK);
    EXPECT_EQ(window->Write32(2, 0x204, 0), PLX_STATUS_OK);
    EXPECT_EQ(window->Read32(2, 0x200, value), PLX_STATUS_CARD_GONE);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(window->Write32(2, 0x204, 0), PLX_STATUS_CARD_GONE);
    EXPECT_EQ(model->accesses, 2);
}

TEST_F(Trapped, AnAccessThatIsNoAligned32BitLoadOrStoreEndsTheTest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *what;
        int kind; // 0: a 16-bit load, 1: a misaligned 32-bit load, 2: a 64-bit load
    } cases[] = {{"16-bit", 0}, {"misaligned", 1}, {"64-bit", 2}};
    for (const auto &c : cases) {
        EXPECT_DEATH(
            {
                Registers model;
                const long page = ::sysconf(_SC_PAGESIZE);
                void *mapping =
                    ::mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                testsupport::TrapMapping(mapping, std::size_t(page), 0, 2, model, -1);
                auto *bytes = static_cast<volatile std::uint8_t *>(mapping);
                if (c.kind == 0)
                    (void)*reinterpret_cast<volatile std::uint16_t *>(bytes + 0x200);
                else if (c.kind == 1)
                    (void)*reinterpret_cast<volatile std::uint32_t *>(bytes + 0x202);
                else
                    (void)*reinterpret_cast<volatile std::uint64_t *>(bytes + 0x200);
            },
            "trapped mapping: .* only aligned 32-bit loads and stores reach a card's registers")
            << c.what;
    }
}

} // namespace
