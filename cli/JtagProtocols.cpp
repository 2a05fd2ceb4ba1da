// JtagProtocols.cpp: remote_bitbang (ops/RemoteBitbang.h) and XVC
// (ops/Xvc.h) as the socket loop of jtag-server drives them.
#include "cli/JtagProtocols.h"

#include "ops/RemoteBitbang.h"
#include "ops/Xvc.h"

namespace cli {

namespace {

// How long a stream that stopped at one of OpenOCD's block boundaries may
// take to go on before its batch runs anyway.
constexpr std::chrono::nanoseconds kBlockGrace = std::chrono::microseconds(500);

class BitbangProtocol final : public JtagProtocol {
public:
    explicit BitbangProtocol(const ops::BusMaster &master) : m_bitbang(master) {}

    const char *Name() const override { return "remote_bitbang"; }
    void Restart() override { m_bitbang.Restart(); }
    Outcome Feed(std::string_view bytes, std::string &replies) override
    {
        switch (m_bitbang.Feed(bytes, replies).stop) {
        case ops::RemoteBitbang::Stop::None: return Outcome::Go;
        case ops::RemoteBitbang::Stop::Quit: return Outcome::Quit;
        case ops::RemoteBitbang::Stop::Refused:
        case ops::RemoteBitbang::Stop::Failed: break;
        }
        return Outcome::Dropped;
    }
    bool Pending() const override { return m_bitbang.Pending(); }
    std::chrono::nanoseconds Grace(std::size_t sinceFlush) const override
    {
        // Run the batch as soon as the stream pauses (the client may be
        // waiting for its replies), a little later when it stopped at one
        // of OpenOCD's block boundaries.
        return sinceFlush > 0 && sinceFlush % ops::kOpenOcdSendBlock == 0 ? kBlockGrace : std::chrono::nanoseconds{};
    }
    bool Flush(std::string &replies) override { return m_bitbang.Flush(replies); }
    std::string TakeNote() override
    {
        if (!m_bitbang.SrstAsked() || m_srstSaid)
            return {};
        m_srstSaid = true;
        return "SRST is not wired on the master's JTAG port: the system reset OpenOCD asked for did nothing "
               "(reset_config trst_only)";
    }
    std::string Error() const override { return m_bitbang.Error().text; }
    std::string CountsText() const override
    {
        const ops::RemoteBitbangCounts &counts = m_bitbang.Counts();
        return std::to_string(counts.flushes) + " flushes, " + std::to_string(counts.frames) + " frames, " +
               std::to_string(counts.cells) + " cells, " + std::to_string(counts.reads) + " reads";
    }

private:
    ops::RemoteBitbang m_bitbang;
    bool m_srstSaid = false;
};

class XvcProtocol final : public JtagProtocol {
public:
    explicit XvcProtocol(const ops::BusMaster &master) : m_xvc(master) {}

    const char *Name() const override { return "XVC"; }
    void Restart() override { m_xvc.Restart(); }
    Outcome Feed(std::string_view bytes, std::string &replies) override
    {
        return m_xvc.Feed(bytes, replies).stop == ops::Xvc::Stop::None ? Outcome::Go : Outcome::Dropped;
    }
    std::string Unfinished() const override { return m_xvc.MidRequest() ? m_xvc.MidRequestText() : std::string(); }
    std::string Error() const override { return m_xvc.Error().text; }
    std::string CountsText() const override
    {
        const ops::XvcCounts &counts = m_xvc.Counts();
        return std::to_string(counts.shifts) + " shifts, " + std::to_string(counts.bits) + " bits, " +
               std::to_string(counts.runs) + " runs";
    }

private:
    ops::Xvc m_xvc;
};

} // namespace

std::unique_ptr<JtagProtocol> MakeBitbangProtocol(const ops::BusMaster &master)
{
    return std::make_unique<BitbangProtocol>(master);
}

std::unique_ptr<JtagProtocol> MakeXvcProtocol(const ops::BusMaster &master)
{
    return std::make_unique<XvcProtocol>(master);
}

} // namespace cli
