// Benches.cpp: a bench made and its cards opened, closed, and the way to a
// master of one of its cards.
#include "python/Benches.h"

#include <stdexcept>

#include "python/DeviceError.h"
#include "python/DeviceLock.h"
#include "rules/CardPosition.h"

namespace mtpy {

BenchState::BenchState(const std::string &value) : m_value(value)
{
    std::string error;
    {
        const DeviceCall call;
        m_bench = bench::Bench::Make(value, error);
        if (m_bench) {
            ops::PciAccessOf<bench::Bench> access(*m_bench);
            // As the command-line tool opens them: master 1 is not reset, so
            // a real card's receiver FIFO keeps what an earlier session left.
            m_cards.Start({}, access);
        }
    }
    if (!m_bench)
        throw std::invalid_argument("MASTERTEST_BENCH value \"" + value + "\": " + error);
}

BenchState::~BenchState()
{
    Close();
}

void BenchState::Close()
{
    if (!m_bench)
        return;
    const DeviceCall call;
    m_bench.reset();
}

std::string Card::Position() const
{
    const ops::BoardRecord &record = Record();
    return CardPositionText(record.busNumber, record.slotNumber);
}

ops::MasterRef Card::Master(int number) const
{
    if (!ops::ValidMasterNumber(number))
        throw std::invalid_argument("master " + std::to_string(number) + ": a card has masters 1 to 4");
    const std::optional<ops::MasterRef> master = bench->Cards().Master(static_cast<std::int32_t>(index), number);
    if (!master) {
        const ops::CardSet &cards = bench->Cards();
        if (!ops::CardSet::OpenTried(index))
            throw DeviceFailure{"PlxPciDeviceOpen", PLX_STATUS_INVALID_HANDLE,
                                "card " + Position() + " is not open: only the first " +
                                    std::to_string(ops::kMaxOpenBoards) + " cards found are opened"};
        const ops::BoardRecord &record = Record();
        const std::string refusal =
            bench->Control() != nullptr ? bench->Control()->Refusal(record.busNumber, record.slotNumber) : "";
        throw DeviceFailure{"PlxPciDeviceOpen", cards.OpenStatus(index),
                            "card " + Position() + " is not open" + (refusal.empty() ? "" : ": " + refusal)};
    }
    return *master;
}

} // namespace mtpy
