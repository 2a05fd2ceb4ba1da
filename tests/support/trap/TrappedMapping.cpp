// TrappedMapping.cpp: the SIGSEGV handler, its instruction decoder and the
// table of trapped mappings. The fault is synchronous: it comes from the
// access itself, in the middle of the window's own loop, which holds no
// lock, so the handler may call the register model as the access would.
#include "tests/support/trap/TrappedMapping.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Takes all access rights from a mapping, so that a load or store in it faults and can be carried
// out on a register model instead. TrapMapping fills a slot of the shared table and protects the
// pages; the SIGSEGV handler finds the slot by address, decodes the faulting instruction, calls
// the model, and resumes the program after that instruction. A nonzero start marks a slot as live,
// so it is stored last when a trap is set and zeroed to release it. Faults outside the live slots
// go to the handler that was there before.
struct Trap {
    std::atomic<std::uintptr_t> start{0}; // 0: a free slot
    std::size_t length = 0;
    // Bytes from the start of the mapping to the BAR's first register, for a BAR that does not
    // begin on a page boundary.
    std::size_t registersOffset = 0;
    std::uint32_t bar = 0;
    bench::RegisterWindow *model = nullptr;
    // -1 when no file is tied to the trap; the file size is then not checked.
    int fileFd = -1;
    TrapOptions options;
    std::atomic<std::uint64_t> accesses{0};
};

constexpr std::size_t kSlots = 16;
std::array<Trap, kSlots> g_traps;
struct sigaction g_previous {};

// Never returns, so Serve can go on after each check as if it had passed.
[[noreturn]] void Refuse(const char *what, const std::uint8_t *rip, std::uintptr_t address)
{
    char text[256];
    const int length = std::snprintf(text, sizeof text,
                                     "trapped mapping: %s at %#lx (instruction %02X %02X %02X %02X): only aligned "
                                     "32-bit loads and stores reach a card's registers\n",
                                     what, static_cast<unsigned long>(address), rip[0], rip[1], rip[2], rip[3]);
    if (length > 0)
        (void)::write(STDERR_FILENO, text, std::size_t(length));
    std::abort();
}

#if defined(__x86_64__)

// ModRM.reg (with REX.R) to the general register in the signal context.
constexpr int kRegisters[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};

struct Access {
    bool store = false;
    bool immediate = false;
    std::uint32_t value = 0; // an immediate store's value
    int reg = 0;             // the register loaded or stored
    std::size_t length = 0;  // of the instruction
};

// The 32-bit mov forms: 8B /r (load), 89 /r (store), C7 /0 imm32 (store of
// a constant), each with an optional REX prefix without W. Anything else
// (another size, a prefix, another instruction) is refused.
bool Decode(const std::uint8_t *code, Access &access)
{
    std::size_t at = 0;
    unsigned rex = 0;
    if ((code[at] & 0xF0) == 0x40)
        rex = code[at++];
    if ((rex & 0x08) != 0) // REX.W: a 64-bit access
        return false;
    const std::uint8_t opcode = code[at++];
    if (opcode != 0x8B && opcode != 0x89 && opcode != 0xC7)
        return false;
    const std::uint8_t modrm = code[at++];
    const unsigned mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
    if (mod == 3 || (opcode == 0xC7 && reg != 0))
        return false;
    // The displacement and SIB bytes matter only for the instruction's length; the address itself
    // comes from the fault. A SIB base of 5 with mod 0 means no base register but a 4-byte
    // displacement.
    if (rm == 4) { // SIB
        const std::uint8_t sib = code[at++];
        if (mod == 0 && (sib & 7) == 5)
            at += 4;
    } else if (mod == 0 && rm == 5) { // RIP-relative
        at += 4;
    }
    at += mod == 1 ? 1 : mod == 2 ? 4 : 0;
    access.store = opcode != 0x8B;
    // REX.R supplies bit 3 of the register number. 44 8B 48 08 has REX.R set and reg 1, so it
    // loads register 9 (R9), and its length is 4.
    access.reg = int(reg | ((rex & 0x04) != 0 ? 8 : 0));
    if (opcode == 0xC7) {
        access.immediate = true;
        // The constant follows the displacement, so it can be read only once that has been
        // skipped.
        std::memcpy(&access.value, code + at, 4);
        at += 4;
    }
    access.length = at;
    return true;
}

void Pause(std::uint32_t microseconds)
{
    // 1500000 microseconds become 1 s and 500000000 ns. When a signal interrupts the sleep,
    // nanosleep writes back the time left and the loop sleeps only for that.
    timespec pause{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    while (::nanosleep(&pause, &pause) != 0) {
    }
}

// Whether the file behind the trap still holds the access's page.
bool FileHolds(const Trap &trap, std::uintptr_t address)
{
    struct stat info {};
    if (trap.fileFd < 0 || ::fstat(trap.fileFd, &info) != 0)
        return true;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uintptr_t inFile = address - trap.start.load();
    // Rounded down to the page start, as a mapping stays readable to the end of the file's last
    // page. With 4096-byte pages, an access at 0x1010 needs a file longer than 0x1000 bytes.
    return std::uint64_t(info.st_size) > inFile / std::uintptr_t(page) * std::uintptr_t(page);
}

// Lets the access run on the real mapping, which the kernel then faults.
void RunOnMapping(Trap &trap)
{
    ::mprotect(reinterpret_cast<void *>(trap.start.load()), trap.length, PROT_READ | PROT_WRITE);
    // Cleared after mprotect, which still needs the address. From here on accesses bypass the
    // model.
    trap.start.store(0);
}

void Serve(Trap &trap, std::uintptr_t address, ucontext_t &context)
{
    auto *const rip = reinterpret_cast<const std::uint8_t *>(context.uc_mcontext.gregs[REG_RIP]);
    Access access;
    if (!Decode(rip, access))
        Refuse("an access that is not a 32-bit mov", rip, address);
    // Unsigned, so it wraps for an address before the BAR; the check below refuses that case
    // before the offset is used.
    const std::uintptr_t offset = address - trap.start.load() - trap.registersOffset;
    if (address % 4 != 0)
        Refuse("a misaligned 32-bit access", rip, address);
    if (address < trap.start.load() + trap.registersOffset)
        Refuse("an access before the BAR", rip, address);
    // Counts this access too: with goneAfterAccesses at 3, three are served and the fourth finds
    // the device gone. A negative value turns the limit off.
    const std::uint64_t count = ++trap.accesses;
    if (!FileHolds(trap, address) ||
        (trap.options.goneAfterAccesses >= 0 && count > std::uint64_t(trap.options.goneAfterAccesses))) {
        // With the file cut to nothing, the page lies past its end. RIP is left alone, so the same
        // instruction runs again on the real mapping and gets SIGBUS.
        if (trap.fileFd >= 0)
            (void)::ftruncate(trap.fileFd, 0);
        RunOnMapping(trap);
        return;
    }
    greg_t &reg = context.uc_mcontext.gregs[kRegisters[access.reg]];
    if (access.store) {
        const std::uint32_t value = access.immediate ? access.value : std::uint32_t(reg);
        if (trap.options.storeDelayMicroseconds != 0)
            Pause(trap.options.storeDelayMicroseconds);
        if (!trap.options.allOnes)
            trap.model->Write32(trap.bar, std::uint32_t(offset), value);
    } else {
        // All ones is also what the program reads if the model leaves the value untouched.
        std::uint32_t value = 0xFFFFFFFF;
        if (!trap.options.allOnes)
            trap.model->Read32(trap.bar, std::uint32_t(offset), value);
        reg = greg_t(std::uint64_t(value)); // a 32-bit load clears the upper half
    }
    // Without this step the program would return to the same instruction and fault again without
    // end.
    context.uc_mcontext.gregs[REG_RIP] += greg_t(access.length);
}

#endif

void OnSegmentationFault(int signal, siginfo_t *info, void *context)
{
#if defined(__x86_64__)
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Trap &trap : g_traps) {
        const std::uintptr_t start = trap.start.load();
        // Comparing the distance with the length avoids computing start + length, which could
        // overflow.
        if (start != 0 && address >= start && address - start < trap.length) {
            Serve(trap, address, *static_cast<ucontext_t *>(context));
            return;
        }
    }
#endif
    // A previous handler of the three-argument kind is called directly. Otherwise the old
    // disposition is put back and the handler returns, so the access faults again and meets it.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    ::sigaction(SIGSEGV, &g_previous, nullptr);
}

void Install()
{
    struct sigaction action {};
    action.sa_sigaction = &OnSegmentationFault;
    // SA_NODEFER leaves SIGSEGV unblocked while the handler runs, so a fault raised inside it is
    // delivered to the handler too.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &g_previous);
}

} // namespace

bool TrapsAvailable()
{
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

int TrapMapping(void *start, std::size_t length, std::size_t registersOffset, std::uint32_t bar,
                bench::RegisterWindow &model, int fileFd, const TrapOptions &options)
{
    if (!TrapsAvailable())
        return -1;
    static std::once_flag installed;
    // Installed once only: a second call would save this handler as its own predecessor, and a
    // foreign fault would then call itself forever.
    std::call_once(installed, Install);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        Trap &trap = g_traps[slot];
        if (trap.start.load() != 0)
            continue;
        trap.length = length;
        trap.registersOffset = registersOffset;
        trap.bar = bar;
        trap.model = &model;
        trap.fileFd = fileFd;
        trap.options = options;
        trap.accesses.store(0);
        // On failure start is still 0, so the slot stays free.
        if (::mprotect(start, length, PROT_NONE) != 0)
            return -1;
        trap.start.store(reinterpret_cast<std::uintptr_t>(start));
        return int(slot);
    }
    // All slots are taken: the mapping keeps its ordinary access. The functions below accept the
    // -1 and do nothing, or report 0 accesses.
    return -1;
}

void SetTrapOptions(int slot, const TrapOptions &options)
{
    if (slot >= 0)
        g_traps[std::size_t(slot)].options = options;
}

std::uint64_t TrappedAccesses(int slot) { return slot >= 0 ? g_traps[std::size_t(slot)].accesses.load() : 0; }

// Frees the slot but does not give the pages their access rights back.
void ReleaseTrap(int slot)
{
    if (slot >= 0)
        g_traps[std::size_t(slot)].start.store(0);
}

// Meant to run before the unmapping, as munmap in the preload does, so that a later mapping at the
// same address is not taken for the old trap. Only a trap whose first byte lies in the range is
// released.
void ReleaseTrapsIn(void *start, std::size_t length)
{
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    for (Trap &trap : g_traps) {
        const std::uintptr_t at = trap.start.load();
        if (at != 0 && at >= from && at - from < length)
            trap.start.store(0);
    }
}

} // namespace testsupport
