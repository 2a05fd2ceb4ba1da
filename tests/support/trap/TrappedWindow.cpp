// TrappedWindow.cpp: resource files for a register model, mapped by the
// real resource window and trapped.
#include "tests/support/trap/TrappedWindow.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/bench/Bench.h"
#include "platform/bench/Runtime.h"
#include "platform/simcard/SimCard.h"
#include "platform/simcard/SimCardRegisters.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Index i pairs a BAR number with its size, and m_files and m_traps use the same index: BAR 2 sits
// at index 1, with 0x2000 bytes.
constexpr std::uint32_t kBars[2] = {0, 2};
constexpr std::uint64_t kSizes[2] = {0x80, 0x2000};

// Where the resource window mapped `file`, from /proc/self/maps.
bool FindMapping(const fs::path &file, void *&start, std::size_t &length)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The path ends a maps line, so a suffix match finds it; the leading space keeps a longer
        // path with the same ending from matching. The first matching line wins.
        if (!line.ends_with(" " + file.string()))
            continue;
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2)
            return false;
        start = reinterpret_cast<void *>(from);
        length = std::size_t(to - from);
        return true;
    }
    return false;
}

} // namespace

TrappedWindow::TrappedWindow(std::unique_ptr<bench::RegisterWindow> model, const TrapOptions &options)
    : m_model(std::move(model))
{
    // The process id keeps parallel test processes apart, and the counter separates windows made
    // within one process.
    static int made = 0;
    m_folder = fs::temp_directory_path() /
               ("mastertest-trapped-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    fs::create_directories(m_folder);
    bench::BarTable bars{};
    const long page = ::sysconf(_SC_PAGESIZE);
    for (int i = 0; i < 2; ++i) {
        const fs::path file = m_folder / ("resource" + std::to_string(kBars[i]));
        // Each file holds at least one page, since touching a mapped page wholly past the end of
        // its file raises SIGBUS. With 4096-byte pages, BAR 0 grows from 0x80 to 4096 bytes and
        // BAR 2 stays at 8192. The temporary stream closes at the end of the statement, so the
        // bytes are in the file before it is mapped.
        std::ofstream(file, std::ios::binary) << std::string(std::size_t(std::max<std::uint64_t>(kSizes[i], page)), '\0');
        // The made-up bus addresses lie 0x10000 apart per BAR number: BAR 2 gets 0xFE020000.
        bars[kBars[i]] = {0xFE000000u + kBars[i] * 0x10000u, kSizes[i], false};
    }
    std::vector<std::string> notes;
    m_window = std::make_unique<bench::ResourceWindow>(m_folder.string(), bars, notes);
    for (int i = 0; i < 2; ++i) {
        const fs::path file = m_folder / ("resource" + std::to_string(kBars[i]));
        void *start = nullptr;
        std::size_t length = 0;
        m_files[i] = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        // A mapping that is not found leaves its trap at -1, which Trapped() reports as false.
        if (FindMapping(file, start, length))
            m_traps[i] = TrapMapping(start, length, 0, kBars[i], *m_model, m_files[i], options);
    }
}

TrappedWindow::~TrappedWindow()
{
    // Each trap ends before its descriptor closes, because the trap may still consult that file's
    // length. m_model is destroyed only after this body, so it outlives both traps.
    for (int i = 0; i < 2; ++i) {
        ReleaseTrap(m_traps[i]);
        if (m_files[i] >= 0)
            ::close(m_files[i]);
    }
    m_window.reset(); // unmaps, while the traps are gone
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    fs::remove_all(m_folder, ignored);
}

bool TrappedWindow::Trapped() const { return m_traps[0] >= 0 && m_traps[1] >= 0; }

void TrappedWindow::SetOptions(const TrapOptions &options)
{
    for (const int trap : m_traps)
        SetTrapOptions(trap, options);
}

std::uint64_t TrappedWindow::Accesses() const { return TrappedAccesses(m_traps[0]) + TrappedAccesses(m_traps[1]); }

PlxStatus TrappedWindow::Read32(std::uint32_t bar, std::uint32_t offset, std::uint32_t &value)
{
    // Goes through the mapping, not straight to m_model: the load faults and the trap answers it
    // from the model.
    return m_window->Read32(bar, offset, value);
}

PlxStatus TrappedWindow::Write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value)
{
    return m_window->Write32(bar, offset, value);
}

PlxStatus TrappedWindow::ReadPort32(std::uint32_t bar, std::uint32_t offset, std::span<std::uint32_t> words)
{
    return m_window->ReadPort32(bar, offset, words);
}

PlxStatus TrappedWindow::WritePort32(std::uint32_t bar, std::uint32_t offset, std::span<const std::uint32_t> words)
{
    return m_window->WritePort32(bar, offset, words);
}

bool TrapCardWindow(std::uint32_t bus, std::uint32_t slot, const TrapOptions &options)
{
    bench::SimCard *card = bench::Simulated(bench::Runtime::Get().FindCard(bus, slot));
    if (card == nullptr || !card->opened)
        return false;
    auto window = std::make_unique<TrappedWindow>(std::make_unique<bench::SimCardRegisters>(*card), options);
    // The card's window is replaced only after both BARs are trapped; on failure the new window is
    // destroyed here.
    if (!window->Trapped())
        return false;
    return bench::ReplaceWindow(bus, slot, std::move(window));
}

bool TrapWhenAsked(std::uint32_t bus, std::uint32_t slot)
{
    const char *asked = std::getenv(kTrapVariable);
    if (asked == nullptr || *asked == '\0')
        return true;
    TrapOptions options;
    // The value is a decimal delay: "50" pauses 50 microseconds before each store, while text with
    // no leading number gives 0 and still traps.
    options.storeDelayMicroseconds = std::uint32_t(std::strtoul(asked, nullptr, 10));
    return TrapCardWindow(bus, slot, options);
}

} // namespace testsupport
