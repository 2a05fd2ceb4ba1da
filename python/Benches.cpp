// Benches.cpp: a bench made and its cards opened, closed, and the way to a
// master of one of its cards.
#include "python/Benches.h"

#include <stdexcept>

#include "ops/CardSelection.h"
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

ops::MasterRef Card::Master(std::int64_t number) const
{
    const ops::Selection selection = ops::ChooseMaster(bench->Cards(), index, number);
    const std::optional<ops::SelectionRefusal> &refusal = selection.refusal;
    if (!refusal)
        return selection.master;
    if (refusal->kind == ops::SelectionRefusal::Kind::MasterNumber)
        throw std::invalid_argument(refusal->Said("master"));
    // The tool's default bench tells why an open failed on standard error
    // as it happens; a bench of the module keeps it for the error.
    const ops::BoardRecord &record = Record();
    const std::string told =
        bench->Control() != nullptr ? bench->Control()->Refusal(record.busNumber, record.slotNumber) : "";
    throw DeviceFailure{"PlxPciDeviceOpen", refusal->status, refusal->Said("") + (told.empty() ? "" : "; " + told)};
}

} // namespace mtpy
