// SysfsTree.cpp: fixture trees of sysfs-like files for the sysfs backend.
#include "tests/platform/plxapi/SysfsTree.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr std::uint64_t kMemoryFlags = 0x40200; // IORESOURCE_MEM | IORESOURCE_SIZEALIGN
constexpr std::uint64_t kIoFlags = 0x40101;     // IORESOURCE_IO | IORESOURCE_SIZEALIGN

// A size of 0 marks a BAR the line did not give. The steps below test size, not start, and give
// such a BAR an all-zero row in `resource`.
struct Bar {
    std::uint64_t start = 0, size = 0;
    bool io = false;
};

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// later step reopens it. An existing file is replaced. On a named pipe the open would wait for a
// reader.
void WriteBytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

SysfsTree::SysfsTree(std::string_view lines)
{
    // The process ID keeps test processes running side by side apart, and the counter keeps the
    // trees of one process apart.
    static int made = 0;
    m_root = fs::temp_directory_path() /
             ("mastertest-sysfs-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    // A process that died before its destructor ran may have left this folder, and process IDs are
    // reused.
    fs::remove_all(m_root);
    fs::create_directories(m_root / "bus/pci/devices");
    std::istringstream text{std::string(lines)};
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream words(line);
        std::string address, ids;
        if (!(words >> address >> ids))
            continue;
        if (address == "lockdown") {
            std::string modes;
            // "lockdown integrity" gives "none [integrity] confidentiality"; a mode not in the
            // list leaves all three without brackets.
            for (const char *mode : {"none", "integrity", "confidentiality"})
                modes += (modes.empty() ? "" : " ") + (ids == mode ? "[" + ids + "]" : std::string(mode));
            fs::create_directories(m_root / "kernel/security");
            WriteBytes(m_root / "kernel/security/lockdown", modes + "\n");
            continue;
        }
        const fs::path dir = m_root / "bus/pci/devices" / address;
        fs::create_directories(dir);
        const unsigned vendor = std::stoul(ids.substr(0, ids.find(':')), nullptr, 16);
        // "10B5:9030" gives vendor 0x10B5 and device 0x9030. Without a colon, npos + 1 wraps to 0
        // and both IDs come from the whole text.
        const unsigned device = std::stoul(ids.substr(ids.find(':') + 1), nullptr, 16);
        unsigned command = 0;
        std::array<Bar, 6> bars{};
        // Kept apart from the BARs and applied once the whole line is read, so the order of the
        // words does not matter. A map tells an override of 0 from no override.
        std::map<int, std::uint32_t> configBars;
        std::uint32_t las0brd = 0x00800000; // 32-bit, little-endian, no read-ahead
        std::string word;
        while (words >> word) {
            const std::string key = word.substr(0, word.find('='));
            const std::string value = word.find('=') != std::string::npos ? word.substr(word.find('=') + 1) : "";
            if (key == "command") {
                command = std::stoul(value, nullptr, 16);
            } else if (key.starts_with("bar") || key.starts_with("io")) {
                const bool io = key.starts_with("io");
                const int n = std::stoi(key.substr(io ? 2 : 3));
                // at() throws for a BAR number above 5.
                Bar &bar = bars.at(std::size_t(n));
                bar.io = io;
                // Base 0 takes decimal or 0x-prefixed sizes, and parsing stops at the '@'. The
                // words read in base 16 are hexadecimal even without a prefix.
                bar.size = std::stoull(value, nullptr, 0);
                const auto at = value.find('@');
                // "bar2=0x400" starts at 0xFE000000 + 2 * 0x10000 = 0xFE020000.
                bar.start = at != std::string::npos ? std::stoull(value.substr(at + 1), nullptr, 0)
                                                    : 0xFE000000u + std::uint64_t(n) * 0x10000u;
                WriteBytes(dir / ("resource" + std::to_string(n)), std::string(bar.size, '\0'));
            } else if (key.starts_with("cfgbar")) {
                configBars[std::stoi(key.substr(6))] = std::uint32_t(std::stoul(value, nullptr, 16));
            } else if (key == "las0brd") {
                las0brd = std::uint32_t(std::stoul(value, nullptr, 16));
            } else if (key == "driver") {
                // Four steps up from the device's folder is the root. Nothing here creates the
                // driver's folder, so the link dangles: its name can be read, but following it
                // fails.
                fs::create_symlink("../../../../bus/pci/drivers/" + value, dir / "driver");
            } else if (key == "reset") {
                WriteBytes(dir / "reset", "");
            } else if (key == "fifo") {
                // mkfifo fails on an existing name, so a file from an earlier word goes first. A
                // pipe for resourceN has to follow its BAR's word, which would otherwise open the
                // pipe and wait for a reader.
                fs::remove(dir / value);
                if (::mkfifo((dir / value).c_str(), 0600) != 0)
                    throw std::runtime_error("mkfifo failed");
            } else {
                throw std::runtime_error("unknown fixture word " + word);
            }
        }
        // The IDs as sysfs gives them beside the configuration space.
        char id[16];
        std::snprintf(id, sizeof id, "0x%04x\n", vendor);
        WriteBytes(dir / "vendor", id);
        std::snprintf(id, sizeof id, "0x%04x\n", device);
        WriteBytes(dir / "device", id);
        // A config made by a fifo word stays as it is.
        if (!fs::exists(dir / "config")) {
            std::string config(64, '\0');
            config[0] = char(vendor & 0xFF);
            config[1] = char(vendor >> 8);
            config[2] = char(device & 0xFF);
            config[3] = char(device >> 8);
            config[4] = char(command & 0xFF);
            config[5] = char(command >> 8);
            for (int n = 0; n < 6; ++n) {
                const Bar &bar = bars[std::size_t(n)];
                // Bit 0 of the register marks I/O space: io1 at its default start gives
                // 0xFE010001. Only the low 32 bits of a start fit.
                std::uint32_t word = bar.size != 0 ? std::uint32_t(bar.start) | (bar.io ? 1u : 0u) : 0;
                // The override replaces the whole register, I/O bit included, even for a BAR the
                // line did not give. The `resource` rows do not follow it.
                if (configBars.contains(n))
                    word = configBars[n];
                for (int i = 0; i < 4; ++i)
                    config[std::size_t(0x10 + 4 * n + i)] = char(word >> (8 * i));
            }
            WriteBytes(dir / "config", config);
        }
        // The registers reach up to offset 0x28 and SetWord seeks to them, so BAR0 must be a large
        // enough regular file. Otherwise las0brd has no effect.
        if (vendor == 0x10B5 && device == 0x9030 && bars[0].size >= 0x80 && !bars[0].io &&
            fs::is_regular_file(dir / "resource0")) {
            // The range is a 28-bit mask: 0x10000000 - 0x0FFFE000 = 0x2000.
            SetWord(address, "resource0", 0x00, 0x0FFFE000); // LAS0RR: 0x2000 bytes of memory
            SetWord(address, "resource0", 0x14, 0x00000001); // LAS0BA: enabled at local address 0
            SetWord(address, "resource0", 0x28, las0brd);
        }
        if (!fs::exists(dir / "resource")) {
            // Six BAR lines and the expansion ROM's, as the kernel writes them.
            std::string resource;
            for (const Bar &bar : bars) {
                char row[64];
                // The end is inclusive: 0x400 bytes at 0xFE020000 end at 0xFE0203FF.
                const std::uint64_t end = bar.size != 0 ? bar.start + bar.size - 1 : 0;
                std::snprintf(row, sizeof row, "0x%016llx 0x%016llx 0x%016llx\n",
                              static_cast<unsigned long long>(bar.size != 0 ? bar.start : 0),
                              static_cast<unsigned long long>(end),
                              static_cast<unsigned long long>(bar.size == 0 ? 0 : bar.io ? kIoFlags : kMemoryFlags));
                resource += row;
            }
            resource += "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";
            WriteBytes(dir / "resource", resource);
        }
    }
}

SysfsTree::~SysfsTree()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

fs::path SysfsTree::File(std::string_view address, std::string_view file) const
{
    return m_root / "bus/pci/devices" / address / file;
}

std::uint32_t SysfsTree::Word(std::string_view address, std::string_view file, std::uint64_t offset) const
{
    std::ifstream in(File(address, file), std::ios::binary);
    in.seekg(std::streamoff(offset));
    // Bytes that cannot be read stay 0xFF, so a missing file or an offset past the end gives
    // 0xFFFFFFFF, and a word straddling the end has 0xFF in its upper bytes.
    unsigned char bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    in.read(reinterpret_cast<char *>(bytes), 4);
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void SysfsTree::SetWord(std::string_view address, std::string_view file, std::uint64_t offset,
                        std::uint32_t value) const
{
    // Opening for both reading and writing keeps the rest of the file, where writing alone would
    // empty it. It does not create a missing file, and then nothing is written.
    std::fstream out(File(address, file), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(offset));
    const char bytes[4] = {char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF),
                           char(value >> 24)};
    out.write(bytes, 4);
}

std::map<std::uint64_t, std::uint32_t> SysfsTree::NonZeroWords(std::string_view address, std::string_view file) const
{
    std::map<std::uint64_t, std::uint32_t> words;
    const std::uint64_t size = fs::file_size(File(address, file));
    // Adding to the offset, not subtracting from the unsigned size, keeps files under 4 bytes from
    // wrapping; a tail shorter than a word is skipped. A missing file has already thrown in
    // file_size.
    for (std::uint64_t offset = 0; offset + 4 <= size; offset += 4)
        if (const std::uint32_t word = Word(address, file, offset))
            words[offset] = word;
    return words;
}

} // namespace testsupport
