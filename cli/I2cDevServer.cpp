// I2cDevServer.cpp: the CUSE side of i2c-dev: a character device per
// master made through /dev/cuse, its requests handed to ops/I2cDevIoctl.h
// one at a time on one thread (a second opener waits for the transfer
// that runs), the node's rights, and the signals that end it.
#define FUSE_USE_VERSION 31
#include "cli/I2cDevServer.h"

#include <cuse_lowlevel.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/BusJobCommands.h"
#include "cli/I2cDevNodes.h"
#include "cli/Json.h"
#include "cli/Output.h"
#include "cli/StopSignals.h"
#include "ops/I2cDevIoctl.h"

namespace cli {

namespace {

constexpr const char *kCuse = "/dev/cuse";
// How long the kernel may take to answer the device's start.
constexpr std::chrono::seconds kInitLimit{10};

void Note(const std::string &text)
{
    std::fprintf(stderr, "mastertest-cli: i2c-dev: %s\n", text.c_str());
}

// One /dev/i2c-N: its CUSE session and the master it serves.
class Device {
public:
    Device(std::uint32_t bus, std::uint32_t masterNumber, const ops::BusMaster &master)
        : m_bus(master), m_name("i2c-" + std::to_string(bus)), m_devName("DEVNAME=" + m_name),
          m_masterNumber(masterNumber)
    {
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    ~Device()
    {
        if (m_session != nullptr)
            fuse_session_destroy(m_session); // closes /dev/cuse: the kernel removes the device
        std::free(m_buffer.mem);
    }

    // "" or why the device cannot be made.
    std::string Open()
    {
        const int fd = open(kCuse, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENODEV || errno == ENXIO)
                return std::string(kCuse) + " is not there: this kernel has no CUSE (modprobe cuse loads it)";
            if (errno == EACCES || errno == EPERM)
                return std::string("cannot open ") + kCuse + ": " + std::strerror(errno) +
                       ": serving /dev/i2c-N needs root or access to " + kCuse + " (see docs/i2c-dev.md)";
            return std::string(kCuse) + ": " + std::strerror(errno);
        }
        const char *argv[] = {"mastertest-cli", nullptr};
        fuse_args args = FUSE_ARGS_INIT(1, const_cast<char **>(argv));
        const char *info[] = {m_devName.c_str()};
        cuse_info cuse{};
        cuse.dev_info_argc = 1;
        cuse.dev_info_argv = info;
        cuse.flags = CUSE_UNRESTRICTED_IOCTL; // I2C_RDWR and I2C_SMBUS carry pointers
        m_session = cuse_lowlevel_new(&args, &cuse, &kOperations, this);
        fuse_opt_free_args(&args);
        if (m_session == nullptr) {
            close(fd);
            return "the CUSE session could not be made";
        }
        // libfuse takes an open /dev/cuse as the mount point /dev/fd/N.
        const std::string mount = "/dev/fd/" + std::to_string(fd);
        if (fuse_session_mount(m_session, mount.c_str()) != 0) {
            close(fd);
            return "the CUSE session could not take " + std::string(kCuse);
        }
        return {};
    }

    int Fd() const { return fuse_session_fd(m_session); }
    bool Ready() const { return m_ready; }
    const std::string &Path() const { return m_path; }
    const std::string &Name() const { return m_name; }
    std::uint32_t MasterNumber() const { return m_masterNumber; }
    const std::string &RightsError() const { return m_rightsError; }

    // Serves one request; false when the kernel ended the device.
    bool Serve()
    {
        const int got = fuse_session_receive_buf(m_session, &m_buffer);
        if (got == -EINTR || got == -EAGAIN)
            return true;
        if (got <= 0 || fuse_session_exited(m_session))
            return false;
        fuse_session_process_buf(m_session, &m_buffer);
        return true;
    }

private:
    static Device &Of(fuse_req_t request) { return *static_cast<Device *>(fuse_req_userdata(request)); }
    static ops::I2cDevClient &ClientOf(fuse_file_info *file)
    {
        return *reinterpret_cast<ops::I2cDevClient *>(static_cast<std::uintptr_t>(file->fh));
    }

    static void InitDone(void *data)
    {
        Device &device = *static_cast<Device *>(data);
        device.m_ready = true;
        device.m_path = "/dev/" + device.m_name;
        std::string said;
        device.m_rightsError = GiveNodeRights("", device.m_name, kI2cDevGroup, said);
        if (device.m_rightsError.empty())
            Note(said);
    }

    static void OpenFile(fuse_req_t request, fuse_file_info *file)
    {
        file->fh = reinterpret_cast<std::uintptr_t>(new ops::I2cDevClient);
        file->nonseekable = 1;
        file->direct_io = 1;
        fuse_reply_open(request, file);
    }

    static void Release(fuse_req_t request, fuse_file_info *file)
    {
        delete &ClientOf(file);
        fuse_reply_err(request, 0);
    }

    static void Read(fuse_req_t request, size_t size, off_t, fuse_file_info *file)
    {
        std::vector<std::uint8_t> bytes;
        const long result = Of(request).m_bus.Read(ClientOf(file), std::uint32_t(std::min<size_t>(size, UINT32_MAX)), bytes);
        if (result < 0)
            fuse_reply_err(request, int(-result));
        else
            fuse_reply_buf(request, reinterpret_cast<const char *>(bytes.data()), bytes.size());
    }

    static void Write(fuse_req_t request, const char *buffer, size_t size, off_t, fuse_file_info *file)
    {
        const long result = Of(request).m_bus.Write(
            ClientOf(file), std::span(reinterpret_cast<const std::uint8_t *>(buffer), size));
        if (result < 0)
            fuse_reply_err(request, int(-result));
        else
            fuse_reply_write(request, size_t(result));
    }

    static void Ioctl(fuse_req_t request, int command, void *argument, fuse_file_info *file, unsigned flags,
                      const void *in, size_t inSize, size_t outSize)
    {
        if ((flags & FUSE_IOCTL_COMPAT) != 0) {
            fuse_reply_err(request, ENOTTY); // the layouts served are a 64-bit caller's
            return;
        }
        const ops::I2cDevIoctlReply reply =
            ops::I2cDevIoctl(Of(request).m_bus, ClientOf(file), std::uint32_t(command),
                             reinterpret_cast<std::uintptr_t>(argument),
                             std::span(static_cast<const std::uint8_t *>(in), inSize), outSize);
        if (reply.retry) {
            std::vector<iovec> ins;
            std::vector<iovec> outs;
            for (const ops::UserRegion &region : reply.in)
                ins.push_back({reinterpret_cast<void *>(region.address), region.length});
            for (const ops::UserRegion &region : reply.out)
                outs.push_back({reinterpret_cast<void *>(region.address), region.length});
            fuse_reply_ioctl_retry(request, ins.data(), ins.size(), outs.data(), outs.size());
        } else if (reply.result < 0) {
            fuse_reply_err(request, int(-reply.result));
        } else {
            fuse_reply_ioctl(request, int(reply.result), reply.outData.data(), reply.outData.size());
        }
    }

    static constexpr cuse_lowlevel_ops kOperations = [] {
        cuse_lowlevel_ops operations{};
        operations.init_done = InitDone;
        operations.open = OpenFile;
        operations.release = Release;
        operations.read = Read;
        operations.write = Write;
        operations.ioctl = Ioctl;
        return operations;
    }();

    ops::I2cDevBus m_bus;
    std::string m_name;    // "i2c-3"
    std::string m_devName; // "DEVNAME=i2c-3"
    std::uint32_t m_masterNumber;
    fuse_session *m_session = nullptr;
    fuse_buf m_buffer{};
    bool m_ready = false;
    std::string m_path;
    std::string m_rightsError;
};

enum class Served { Stopped, Ready, Failed };

// Serves the devices until a signal (Stopped), or with `untilReady` until
// the kernel has made them all (Ready); Failed when one ends otherwise.
Served Serve(std::vector<std::unique_ptr<Device>> &devices, StopSignals &signals, bool untilReady)
{
    const auto limit = std::chrono::steady_clock::now() + kInitLimit;
    for (;;) {
        if (untilReady) {
            bool all = true;
            for (const auto &device : devices)
                all = all && device->Ready();
            if (all)
                return Served::Ready;
            if (std::chrono::steady_clock::now() > limit) {
                Note("the kernel did not start the devices within " + std::to_string(kInitLimit.count()) + " s");
                return Served::Failed;
            }
        }
        std::vector<pollfd> waits{{signals.Fd(), POLLIN, 0}};
        for (const auto &device : devices)
            waits.push_back({device->Fd(), POLLIN, 0});
        if (poll(waits.data(), waits.size(), untilReady ? 100 : -1) < 0 && errno != EINTR) {
            Note(std::string("poll: ") + std::strerror(errno));
            return Served::Failed;
        }
        if (waits[0].revents != 0 && signals.Take() != 0)
            return Served::Stopped;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (waits[i + 1].revents == 0)
                continue;
            if (!devices[i]->Serve()) {
                Note("the kernel ended /dev/" + devices[i]->Name() +
                     (devices[i]->Ready() ? "" : " before it was made (is the name taken?)"));
                return Served::Failed;
            }
        }
    }
}

} // namespace

int ServeI2cDev(const Command &command, std::span<const ServedMaster> masters, const std::string &card,
                std::string_view where)
{
    const auto count = std::uint32_t(masters.size());
    std::uint32_t first = 0;
    if (command.i2cBus) {
        first = *command.i2cBus;
        for (std::uint32_t n = first; n < first + count; ++n)
            if (n > kMaxI2cBusNumber || I2cBusNumberTaken("", n)) {
                PrintError(where, "i2c-dev: --bus " + std::to_string(first) + ": i2c-" + std::to_string(n) +
                                      (n > kMaxI2cBusNumber ? " is past the last number served"
                                                            : " is taken (an adapter or a device of that number)"));
                return kExitUsage;
            }
    } else if (const std::optional<std::uint32_t> free = FirstFreeI2cBus("", count)) {
        first = *free;
    } else {
        PrintError(where, "i2c-dev: no free bus number");
        return kExitDevice;
    }
    StopSignals signals({SIGINT, SIGTERM});
    if (!signals.Ok()) {
        PrintError(where, std::string("i2c-dev: pipe: ") + std::strerror(errno));
        return kExitDevice;
    }
    // --vcd (one master): everything the session sent and got back.
    ops::BusTrace trace;
    ops::BusTrace *traced = command.vcd.empty() ? nullptr : &trace;
    std::vector<std::unique_ptr<Device>> devices;
    for (std::uint32_t i = 0; i < count; ++i) {
        ops::BusMaster bus{masters[i].master, traced};
        if (const int status = BusClock(command, bus.target, frame::CellKind::I2c, where, bus.clockHz);
            status != kExitDone)
            return status;
        trace.clockHz = bus.clockHz;
        devices.push_back(std::make_unique<Device>(first + i, masters[i].number, bus));
        if (std::string error = devices.back()->Open(); !error.empty()) {
            PrintError(where, "i2c-dev: " + error);
            return kExitDevice;
        }
    }
    switch (Serve(devices, signals, true)) {
    case Served::Ready: break;
    case Served::Stopped: Note("stopped before the devices were made"); return kExitDone;
    case Served::Failed: return kExitDevice;
    }
    std::vector<std::string> items;
    for (const auto &device : devices) {
        if (!device->RightsError().empty()) {
            // A node whose rights cannot be set is not served as it stands.
            PrintError(where, "i2c-dev: " + device->RightsError());
            return kExitDevice;
        }
        JsonObject item;
        item.Text("device", device->Path()).Number("master", device->MasterNumber());
        items.push_back(item.Str());
        if (!command.json)
            std::printf("%s: master %u of card %s\n", device->Path().c_str(), device->MasterNumber(), card.c_str());
    }
    if (command.json)
        PrintJson(CommandObject(command).Text("card", card).Raw("devices", JsonList(items)));
    std::fflush(stdout);
    Note("serving; Ctrl+C ends");
    const bool stopped = Serve(devices, signals, false) == Served::Stopped;
    devices.clear(); // the devices go before the waveform is written
    if (const int status = WriteVcd(command, trace.sent, trace.received, trace.clockHz, where); status != kExitDone)
        return status;
    if (!stopped)
        return kExitDevice;
    Note("stopped; the devices are removed");
    return kExitDone;
}

} // namespace cli
