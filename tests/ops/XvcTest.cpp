// XvcTest.cpp: the XVC engine on the simulated TAPs of master 1: a shift's
// clocks in whole frames, shifts that come together run together and give
// the same answers however the stream is cut, settck on the master's clock,
// and the requests it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ops/MasterOperations.h"
#include "ops/Xvc.h"
#include "tests/ops/OpsBench.h"

namespace {

using opstest::OpsBench;
using Stop = ops::Xvc::Stop;

std::string Le32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (const int byte : bytes)
        text += char(byte);
    return text;
}

// A shift of `bits` clocks with those TMS and TDI bytes.
std::string Shift(std::uint32_t bits, const std::string &tms, const std::string &tdi)
{
    return "shift:" + Le32(bits) + tms + tdi;
}
std::string Shift(std::uint32_t bits, std::initializer_list<int> tms, std::initializer_list<int> tdi)
{
    return Shift(bits, Bytes(tms), Bytes(tdi));
}

// Test-Logic-Reset, Run-Test/Idle, Select-DR, Capture-DR, Shift-DR: TMS
// 1 1 1 1 1 0 1 0 0, bit 0 first.
const std::string kToShiftDr = Shift(9, {0x5F, 0x00}, {0x00, 0x00});

class XvcTest : public OpsBench {
protected:
    ops::Xvc &Begin(std::string_view bench = "")
    {
        Start(bench);
        xvc_.emplace(ops::BusMaster{Master(0, 1)});
        xvc_->Restart();
        bench::ClearJournal();
        return *xvc_;
    }

    std::string Play(const std::string &stream)
    {
        std::string replies;
        const ops::Xvc::Fed fed = xvc_->Feed(stream, replies);
        EXPECT_EQ(fed.stop, Stop::None) << xvc_->Error();
        EXPECT_EQ(fed.used, stream.size());
        return replies;
    }

    static long Calls(const char *function)
    {
        const std::vector<std::string> names = Functions();
        return std::count(names.begin(), names.end(), function);
    }

    std::optional<ops::Xvc> xvc_;
};

TEST_F(XvcTest, GetinfoGivesTheLargestVectorInBytes)
{
    Begin();
    EXPECT_EQ(Play("getinfo:"), "xvcServer_v1.0:2048\n");
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite"), 0);
}

TEST_F(XvcTest, AfterAResetTheTapShiftsOutItsIdcodeLeastSignificantBitFirst)
{
    Begin();
    EXPECT_EQ(Play(kToShiftDr).size(), 2u);
    EXPECT_EQ(Play(Shift(32, std::string(4, '\0'), std::string(4, '\0'))), Le32(0x1DA15AFF));
}

TEST_F(XvcTest, TheLargestShiftFillsWholeFramesKeptInFlightInOneRun)
{
    Begin();
    // Test-Logic-Reset, Run-Test/Idle, to Shift-IR; all ones (BYPASS) in
    // the 4-bit IR, the last with TMS high; Update-IR, on to Shift-DR.
    Play(Shift(6, {0x1F}, {0x00}) + Shift(4, {0x03}, {0x00}) + Shift(4, {0x08}, {0x0F}) + Shift(4, {0x03}, {0x00}));
    bench::ClearJournal();
    constexpr std::uint32_t kBits = ops::kXvcMaxVectorBytes * 8;
    std::string tdi;
    for (std::uint32_t i = 0; i < ops::kXvcMaxVectorBytes; ++i)
        tdi += char((i * 37 + 11) & 0xFF);
    const std::string tdo = Play(Shift(kBits, std::string(ops::kXvcMaxVectorBytes, '\0'), tdi));
    // 16384 clocks in frames of 1016 cells: 16 full ones and the rest.
    EXPECT_EQ(Calls("VizuvaduridEmitterFIFOWrite"), 17);
    EXPECT_EQ(xvc_->Counts().runs, 2u); // the moves before it came together: one run
    // BYPASS: TDO is TDI one clock late, behind the captured 0.
    ASSERT_EQ(tdo.size(), tdi.size());
    for (std::size_t i = 0; i < tdi.size(); ++i) {
        const auto in = static_cast<std::uint8_t>(tdi[i]);
        const auto before = i == 0 ? 0u : static_cast<std::uint8_t>(tdi[i - 1]) >> 7;
        ASSERT_EQ(static_cast<std::uint8_t>(tdo[i]), std::uint8_t(in << 1 | before)) << "byte " << i;
    }
}

TEST_F(XvcTest, ShiftsThatComeTogetherRunTogetherAndAnswerAsIfAlone)
{
    const std::string stream = kToShiftDr + Shift(1, {0x00}, {0x00}) + Shift(7, {0x00}, {0x00}) +
                               Shift(24, std::string(3, '\0'), std::string(3, '\0')) + "getinfo:" +
                               Shift(0, {}, {});
    Begin();
    const std::string together = Play(stream);
    EXPECT_EQ(xvc_->Counts().runs, 1u);
    EXPECT_EQ(xvc_->Counts().shifts, 5u);
    EXPECT_EQ(xvc_->Counts().bits, 41u);
    // The IDCODE in pieces of 1, 7 and 24 bits.
    EXPECT_EQ(together.substr(2, 5), std::string("\x01\x7F\x5A\xA1\x1D", 5)) << together;
    EXPECT_EQ(together.substr(7), "xvcServer_v1.0:2048\n");

    Begin();
    std::string replies;
    for (const char byte : stream)
        ASSERT_EQ(xvc_->Feed(std::string(1, byte), replies).stop, Stop::None) << xvc_->Error();
    EXPECT_EQ(replies, together);
    EXPECT_EQ(xvc_->Counts().runs, 4u);
    EXPECT_FALSE(xvc_->MidRequest());
}

TEST_F(XvcTest, SettckSetsTheMastersClockAndAnswersThePeriodItHolds)
{
    Begin();
    EXPECT_EQ(Play("settck:" + Le32(100)), Le32(100));
    std::uint32_t hz = 0;
    ASSERT_EQ(ops::BusClock(Master(0, 1), frame::CellKind::Jtag, std::nullopt, hz), "");
    EXPECT_EQ(hz, 10000000u);
    EXPECT_EQ(Play("settck:" + Le32(7)), Le32(20)); // held to the fastest, 50 MHz
    EXPECT_EQ(Play("settck:" + Le32(0xFFFFFFFF)), Le32(1000000)); // and the slowest, 1 kHz
}

struct Refusal {
    const char *name;
    std::string stream;
    std::size_t used;
    std::string replies;
    const char *error;
};

class XvcRefuses : public XvcTest, public testing::WithParamInterface<Refusal> {};

TEST_P(XvcRefuses, StopsAtTheBadRequestAfterAnsweringWhatCameBefore)
{
    const Refusal &refusal = GetParam();
    Begin();
    std::string replies;
    const ops::Xvc::Fed fed = xvc_->Feed(refusal.stream, replies);
    EXPECT_EQ(fed.stop, Stop::Refused);
    EXPECT_EQ(fed.used, refusal.used);
    EXPECT_EQ(replies, refusal.replies);
    EXPECT_NE(xvc_->Error().find(refusal.error), std::string::npos) << xvc_->Error();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, XvcRefuses,
    testing::Values(
        Refusal{"Unknown", "getinfo:settle", 13, "xvcServer_v1.0:2048\n", "unknown request \"settl\""},
        Refusal{"NoCommandAtAll", std::string("\0shift:", 7), 1, "", "unknown request \"\\x00\""},
        Refusal{"LargerThanGetinfo", "shift:" + Le32(16385) + "rest", 10, "",
                "a shift of 16385 bits: the largest vector is 2048 bytes (16384 bits)"},
        Refusal{"VectorsLongerThanTheBitCount", Shift(8, {0x1F, 0x00}, {0x00, 0x00}) + "getinfo:", 13, "\xFF",
                "right after a shift of 8 bits: were its TMS and TDI vectors longer than the 1 bytes"}),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST_F(XvcTest, ARequestCutShortSaysWhatItLacks)
{
    Begin();
    std::string replies;
    EXPECT_EQ(xvc_->Feed("shift:" + Le32(64) + Bytes({0xFF, 0xFF, 0xFF}), replies).stop, Stop::None);
    EXPECT_TRUE(xvc_->MidRequest());
    EXPECT_EQ(xvc_->MidRequestText(), "a shift of 64 bits with 3 of its 16 TMS and TDI bytes");
    EXPECT_EQ(replies, "");
    xvc_->Restart();
    EXPECT_FALSE(xvc_->MidRequest());
    EXPECT_EQ(xvc_->Feed("sett", replies).stop, Stop::None);
    EXPECT_EQ(xvc_->MidRequestText(), "a request begun with \"sett\"");
}

TEST_F(XvcTest, ABusThatFailsStopsTheStreamAndSaysWhy)
{
    Begin();
    const std::uint32_t frame[] = {0xDA030002, 0x00000001, 0x44444444, 0x44444444};
    ASSERT_EQ(ops::WriteFrame(Master(0, 1), ops::FrameRef{frame, 4}), PLX_STATUS_OK);
    std::string replies;
    const ops::Xvc::Fed fed = xvc_->Feed(kToShiftDr + "getinfo:", replies);
    EXPECT_EQ(fed.stop, Stop::Failed);
    EXPECT_EQ(replies, "");
    EXPECT_NE(xvc_->Error().find("the receiver FIFO holds 1 words from earlier"), std::string::npos) << xvc_->Error();
}

} // namespace
