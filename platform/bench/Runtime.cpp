// Runtime.cpp: the shared bench: configuration from the environment and
// the handle checks.
#include "platform/bench/Runtime.h"

#include <cstdio>
#include <cstdlib>

#include "platform/card/Notice.h"

namespace bench {

Runtime &Runtime::Get()
{
    static Runtime runtime;
    return runtime;
}

Runtime::Runtime()
{
    const char *value = std::getenv("MASTERTEST_BENCH");
    std::string error;
    m_backend = MakeBackend(value != nullptr ? value : "", error);
    if (!m_backend) {
        std::fprintf(stderr, "%s: MASTERTEST_BENCH=\"%s\": %s\nAccepted values:\n%s", ProgramName(),
                     Printable(value != nullptr ? value : "").c_str(), Printable(error).c_str(), AcceptedForms().c_str());
        std::exit(2);
    }
    m_calls.OpenTraceFromEnvironment();
}

std::string Runtime::Configure(std::string_view value)
{
    std::string error;
    auto backend = MakeBackend(value, error);
    if (!backend)
        return error;
    m_backend = std::move(backend);
    for (PlxDevice *device : m_live)
        device->card = nullptr;
    m_live.clear();
    m_callback = nullptr;
    return {};
}

PlxDeviceHandle Runtime::Register(Card &card)
{
    for (PlxDevice *device : m_live)
        if (device->card == &card)
            return device;
    m_live.push_back(m_handles.emplace_back(std::make_unique<PlxDevice>(PlxDevice{&card})).get());
    return m_live.back();
}

std::string Runtime::HandleName(PlxDeviceHandle handle) const
{
    if (handle == nullptr)
        return "null";
    if (const Card *card = CardOf(handle))
        return card->Name();
    char text[32];
    std::snprintf(text, sizeof text, "unknown@0x%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
}

void Runtime::AfterEmitterWrite(std::uint64_t k, std::function<void()> callback)
{
    m_callbackAt = m_emitterWrites + k;
    m_callback = std::move(callback);
}

void Runtime::NoteEmitterWrite()
{
    ++m_emitterWrites;
    if (m_callback && m_emitterWrites == m_callbackAt) {
        // Taken out first: the callback may set the next one.
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        callback();
    }
}

} // namespace bench
