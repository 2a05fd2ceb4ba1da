// Runtime.cpp: benches: the default one from the environment, others made
// on request, the process-wide table of handles, and the calls that take
// no handle.
#include "platform/bench/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <vector>

#include "platform/bench/Backends.h"
#include "platform/bench/BridgeCheck.h"
#include "platform/card/Notice.h"
#include "platform/card/Status.h"
#include "platform/record/CallLine.h"

namespace bench {

namespace {

// Every handle given out (never freed, so no address comes back) and
// those still live, of every bench. Never destroyed: a call made while the
// process ends still finds it.
struct HandleTable {
    // Owns the handle objects. Growth of the vector moves the unique_ptrs, not the objects, so the
    // addresses callers hold stay valid.
    std::vector<std::unique_ptr<PlxDevice>> given;
    // Points into `given`. Register adds to it and ForgetHandles takes out; a handle missing here
    // is refused even though its object still exists.
    std::vector<PlxDevice *> live;
};

HandleTable &Handles()
{
    static auto *table = new HandleTable;
    return *table;
}

// The default bench, made on first use and never destroyed for the same
// reason.
Runtime *&DefaultSlot()
{
    // Returned by reference, so that TryDefault and ResetDefault can set the pointer and not just
    // read it.
    static Runtime *runtime = nullptr;
    return runtime;
}

bool InRange(std::uint32_t bus, std::uint32_t slot) { return bus <= kMaxBus && slot <= kMaxSlot; }

// The status as the trace shows it, read through the caller's pointer; ConfigRead therefore stores
// its result before it builds the record.
std::string StatusOut(const PlxStatus *status)
{
    if (status == nullptr)
        return "null";
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(*status));
    return text;
}

} // namespace

bool Runtime::TryDefault(std::string &reason)
{
    Runtime *&runtime = DefaultSlot();
    if (runtime != nullptr)
        return true;
    const char *value = std::getenv("MASTERTEST_BENCH");
    std::string error;
    bool fileRefused = false;
    auto backend = MakeBackend(value != nullptr ? value : "", error, &fileRefused);
    if (!backend) {
        reason = "MASTERTEST_BENCH=\"" + Printable(value != nullptr ? value : "") + "\": " + Printable(error);
        if (fileRefused)
            std::fprintf(stderr, "%s: %s\n", ProgramName(), reason.c_str());
        else
            std::fprintf(stderr, "%s: %s\nAccepted values:\n%s", ProgramName(), reason.c_str(),
                         AcceptedForms().c_str());
        return false;
    }
    runtime = new Runtime(std::move(backend));
    runtime->m_calls.OpenTraceFromEnvironment();
    return true;
}

PlxStatus Runtime::CheckDefault(char *reason, std::int32_t size)
{
    std::string why;
    if (TryDefault(why))
        return PLX_STATUS_OK;
    // The size must be tested before the cast: a negative one would become a huge std::size_t and
    // snprintf would no longer be bounded by the caller's buffer.
    if (reason != nullptr && size > 0)
        std::snprintf(reason, std::size_t(size), "%s", why.c_str());
    return PLX_STATUS_INVALID_ARG;
}

Runtime &Runtime::Get()
{
    if (Runtime *runtime = DefaultSlot())
        return *runtime; // every call but the first
    std::string reason;
    if (!TryDefault(reason))
        std::exit(2);
    return *DefaultSlot();
}

// The new bench is complete before the old one is deleted, and the deletion takes the old handles
// out of the live list. References obtained from Get before this call must not be used after it.
void Runtime::ResetDefault()
{
    std::string error;
    auto fresh = Make("", error);
    fresh->m_calls.OpenTraceFromEnvironment();
    delete DefaultSlot();
    DefaultSlot() = fresh.release();
}

std::unique_ptr<Runtime> Runtime::Make(std::string_view value, std::string &error)
{
    auto backend = MakeBackend(value, error);
    if (!backend)
        return nullptr;
    return std::unique_ptr<Runtime>(new Runtime(std::move(backend)));
}

Runtime::Runtime(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

// Runs before the members are destroyed, so the handles let go of their cards while m_backend
// still owns them.
Runtime::~Runtime() { ForgetHandles(); }

// Builds the new backend first, so a malformed value leaves the bench, its cards and its handles
// as they were. An empty result means success. The recorder itself is kept; only a waiting
// callback is dropped.
std::string Runtime::Configure(std::string_view value)
{
    std::string error;
    auto backend = MakeBackend(value, error);
    if (!backend)
        return error;
    // Must come before the assignment below, which destroys the old backend and with it the cards
    // these handles point to.
    ForgetHandles();
    m_backend = std::move(backend);
    m_callback = nullptr;
    m_calls.AfterNextCall(nullptr);
    return {};
}

std::uint32_t Runtime::ConfigRead(std::uint32_t bus, std::uint32_t slot, std::uint32_t offset, PlxStatus *status)
{
    PlxStatus result = PLX_STATUS_INVALID_ARG;
    std::uint32_t value = 0xFFFFFFFF;
    // Only aligned registers from 0 to 252 on a position in range reach the backend, which relies
    // on this check. Anything else keeps the preset answer of all ones and PLX_STATUS_INVALID_ARG.
    if (InRange(bus, slot) && offset % 4 == 0 && offset < 256)
        value = m_backend->ConfigRead(bus, slot, offset, result);
    if (status != nullptr)
        *status = result;
    if (m_calls.Recording())
        m_calls.Record(CallLine(m_calls, "PlxPciConfigRegisterRead")
                           .Number(bus)
                           .Number(slot)
                           .Number(offset)
                           .Text(StatusOut(status))
                           .Count(value));
    return value;
}

// Null pointers are reported first, then a position out of range as PLX_STATUS_NO_DEVICE without
// asking the backend. The IDs in `location` and the handle are written on success only; the call
// is recorded either way.
PlxStatus Runtime::Open(DeviceLocation *location, PlxDeviceHandle *handle)
{
    PlxStatus result = PLX_STATUS_NULL_PARAM;
    if (location != nullptr && handle != nullptr) {
        result = PLX_STATUS_NO_DEVICE;
        Card *card = nullptr;
        if (InRange(location->busNumber, location->slotNumber))
            result = m_backend->Open(location->busNumber, location->slotNumber, card);
        // A card without a register window is not checked, and one already marked as checked is
        // not checked again when it is reopened.
        if (result == PLX_STATUS_OK && card->window && !card->bridgeChecked)
            CheckBridge(*card, m_calls);
        if (result == PLX_STATUS_OK) {
            location->deviceId = card->deviceId;
            location->vendorId = card->vendorId;
            // Makes this bench the receiver of the card's events, through its private CardEvents
            // base.
            card->events = this;
            *handle = Register(*card);
        }
    }
    if (m_calls.Recording())
        m_calls.Record(CallLine(m_calls, "PlxPciDeviceOpen")
                           .Location(location)
                           .Text(handle != nullptr ? HandleName(*handle) : "null")
                           .Status(result));
    return result;
}

PlxStatus Runtime::Probe(DeviceLocation &location, ProbeSteps &steps, PlxDeviceHandle &handle)
{
    handle = nullptr;
    if (!InRange(location.busNumber, location.slotNumber))
        return PLX_STATUS_NO_DEVICE;
    m_backend->Probe(location.busNumber, location.slotNumber, steps);
    std::string why;
    const std::unique_ptr<RegisterWindow> window = m_backend->ProbeWindow(location.busNumber, location.slotNumber, why);
    if (!window) {
        steps.push_back({"registers", PLX_PROBE_WARN, "not read: " + why,
                         "see the steps before; an open (mastertest-cli status) reaches them once they pass"});
        return PLX_STATUS_OK;
    }
    ProbeRegisters(*window, m_calls, steps);
    return PLX_STATUS_OK;
}

namespace {

// `text` into a fixed field, cut to fit, NUL-terminated.
template <std::size_t N> void CopyText(char (&field)[N], const std::string &text)
{
    std::snprintf(field, N, "%s", text.c_str());
}

} // namespace

PlxStatus Runtime::Probe(DeviceLocation &location, std::span<PlxProbeStep> steps, std::int32_t &count,
                         PlxDeviceHandle &handle)
{
    ProbeSteps found;
    const PlxStatus result = Probe(location, found, handle);
    // Steps beyond the caller's array are dropped, and `count` is the number written: 12 found
    // with room for 8 gives 8.
    const std::size_t written = std::min(found.size(), steps.size());
    for (std::size_t i = 0; i < written; ++i) {
        CopyText(steps[i].name, found[i].name);
        steps[i].verdict = found[i].verdict;
        CopyText(steps[i].found, found[i].found);
        CopyText(steps[i].fix, found[i].fix);
    }
    count = std::int32_t(written);
    return result;
}

PlxStatus Runtime::SaveDefault(char *reason, std::int32_t size)
{
    Runtime *runtime = DefaultSlot();
    const std::string error = runtime != nullptr ? runtime->m_backend->SaveFiles() : std::string();
    if (error.empty())
        return PLX_STATUS_OK;
    if (reason != nullptr && size > 0)
        std::snprintf(reason, std::size_t(size), "%s", error.c_str());
    return PLX_STATUS_IO_ERROR;
}

// Unlike the count of Probe, the result is the number found, not the number copied: 3 found with
// room for 2 copies 2 and returns 3, which tells the caller that the array was too short.
std::int32_t Runtime::List9030(std::span<PlxPciAddress> addresses)
{
    const std::vector<PlxPciAddress> found = m_backend->List9030();
    std::copy_n(found.begin(), std::min(found.size(), addresses.size()), addresses.begin());
    return std::int32_t(found.size());
}

// In a child of fork() no handle of the parent is live: the child shares
// the parent's mappings and lock descriptors, and a card has one driver.
void Runtime::ForgetHandlesInChild()
{
    for (PlxDevice *device : Handles().live) {
        device->runtime = nullptr;
        device->card = nullptr;
    }
    Handles().live.clear();
    s_lastFound = nullptr;
}

PlxDeviceHandle Runtime::Register(Card &card)
{
    static const int forked = ::pthread_atfork(nullptr, nullptr, &Runtime::ForgetHandlesInChild);
    (void)forked;
    HandleTable &table = Handles();
    for (PlxDevice *device : table.live)
        if (device->card == &card)
            return device;
    table.live.push_back(table.given.emplace_back(std::make_unique<PlxDevice>(PlxDevice{this, &card})).get());
    return table.live.back();
}

void Runtime::ForgetHandles()
{
    s_lastFound = nullptr;
    auto &live = Handles().live;
    live.erase(std::remove_if(live.begin(), live.end(),
                              [this](PlxDevice *device) {
                                  if (device->runtime != this)
                                      return false;
                                  device->runtime = nullptr;
                                  device->card = nullptr;
                                  return true;
                              }),
               live.end());
}

const PlxDevice *Runtime::s_lastFound = nullptr;

const PlxDevice *Runtime::FindLive(PlxDeviceHandle handle)
{
    for (const PlxDevice *device : Handles().live)
        if (device == handle) {
            s_lastFound = device;
            return device;
        }
    return nullptr;
}

std::string Runtime::HandleName(PlxDeviceHandle handle)
{
    if (handle == nullptr)
        return "null";
    // A stale handle finds no card here and is named by its address, like an unknown one.
    if (const Card *card = CardOf(handle))
        return card->Name();
    char text[32];
    std::snprintf(text, sizeof text, "unknown@0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
}

void Runtime::AfterEmitterWrite(std::uint64_t k, std::function<void()> callback)
{
    // With 5 writes counted so far and k = 2 the callback is due at write 7. A new request
    // replaces an earlier one, including one already handed to the record but not yet run.
    m_callbackAt = m_emitterWrites + k;
    m_callback = std::move(callback);
    m_calls.AfterNextCall(nullptr);
}

// The callback is handed to the record, which runs it once the call that
// wrote has been recorded, as the call's last step.
void Runtime::EmitterFifoWritten()
{
    ++m_emitterWrites;
    if (m_callback && m_emitterWrites == m_callbackAt) {
        m_calls.AfterNextCall(std::move(m_callback));
        // A moved-from std::function has no specified content, so it is emptied explicitly to make
        // the callback run only once.
        m_callback = nullptr;
    }
}

} // namespace bench
