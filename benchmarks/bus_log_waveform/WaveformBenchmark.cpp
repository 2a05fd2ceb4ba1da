// WaveformBenchmark.cpp: the Bus log window on the simulated bench with 1000
// calls kept, the newest a FIFO write of a 256-word frame (a TDI write of
// 127 bytes, its 127 TDO words read back after it). Measured in one run, on
// the real widgets under Qt's offscreen platform:
// - the waveform of that frame painted (QWidget::grab of the view) at the
//   starting zoom and with the whole frame in sight, where every edge of
//   the four lines is drawn;
// - selecting the call: its frame taken from the log, the waveform made,
//   the view painted;
// - beside them, the list of calls painted alone, the window's cost
//   before the waveform existed.
// Goal: the waveform painted in under 16 ms (one frame at 60 Hz) whole and
// when selected; the exit status is 1 when it is missed.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/BusLog.h"
#include "app/BusLogWindow.h"
#include "app/WaveformView.h"
#include "benchmarks/support/BenchmarkFigures.h"
#include "devices/Dalvo.h"
#include "ops/Cards.h"
#include "platform/bench/Bench.h"

namespace {

constexpr double kGoalNanoseconds = 16e6;

QWidget *s_window = nullptr;

QTreeView *Calls()
{
    return s_window->findChild<QTreeView *>("BusLogCalls");
}
WaveformView *Waveform()
{
    return s_window->findChild<WaveformView *>("BusLogWaveform");
}
void SelectRow(int row)
{
    Calls()->setCurrentIndex(Calls()->model()->index(row, 0));
}
int NewestRow()
{
    return Calls()->model()->rowCount() - 1;
}

void BM_ListPaint(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Calls()->grab());
}
BENCHMARK(BM_ListPaint)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WaveformPaintStartZoom(benchmark::State &state)
{
    SelectRow(NewestRow());
    for (auto _ : state)
        benchmark::DoNotOptimize(Waveform()->grab());
}
BENCHMARK(BM_WaveformPaintStartZoom)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WaveformPaintWhole(benchmark::State &state)
{
    SelectRow(NewestRow());
    Waveform()->ShowWhole();
    for (auto _ : state)
        benchmark::DoNotOptimize(Waveform()->grab());
}
BENCHMARK(BM_WaveformPaintWhole)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SelectAndPaint(benchmark::State &state)
{
    for (auto _ : state) {
        SelectRow(NewestRow() - 1); // a read: no frame
        SelectRow(NewestRow() - 5); // the write
        benchmark::DoNotOptimize(Waveform()->grab());
    }
}
BENCHMARK(BM_SelectAndPaint)->Repetitions(5)->ReportAggregatesOnly(true);

class Figures : public FigureReporterBase {
public:
    bool Check() const
    {
        bool met = true;
        std::printf("\nLoad average: %s\n", LoadAverage().c_str());
        std::printf("%-28s %10s\n", "painted", "ms");
        for (const char *name : {"BM_ListPaint", "BM_WaveformPaintStartZoom", "BM_WaveformPaintWhole", "BM_SelectAndPaint"})
            std::printf("%-28s %10.3f\n", name, Time(name) / 1e6);
        for (const char *name : {"BM_WaveformPaintWhole", "BM_WaveformPaintStartZoom", "BM_SelectAndPaint"})
            if (Time(name) <= 0 || Time(name) > kGoalNanoseconds) {
                std::printf("MISSED: %s over 16 ms\n", name);
                met = false;
            }
        return met;
    }
};

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bench::Configure("");
    BusLog log;
    log.Start();
    ops::CardSet cards;
    cards.Start();
    const std::optional<ops::MasterRef> master = cards.Master(0, 1);
    if (!master) {
        std::fprintf(stderr, "no card on the simulated bench\n");
        return 1;
    }
    std::uint32_t status = 0;
    for (int i = 0; i < 1000; ++i)
        VizuvaduridStatusRead(master->master, &status);
    std::vector<std::uint8_t> bytes(127);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 37 + 5);
    std::uint32_t frame[DALVO_FRAME_WORDS] = {};
    const std::int32_t words = TditoDalvo(bytes.data(), frame, std::int32_t(bytes.size()));
    if (words != DALVO_FRAME_WORDS) {
        std::fprintf(stderr, "the TDI frame has %d words\n", words);
        return 1;
    }
    VizuvaduridEmitterFIFOWrite(master->master, frame, words);
    std::uint32_t back[DALVO_FIFO_READ_WORDS];
    for (int read = 0; read < 5; ++read)
        VizuvaduridReceiverFIFORead(master->master, back, DALVO_FIFO_READ_WORDS);

    ShowBusLogWindow(log);
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == "BusLogWindow")
            s_window = window;
    if (s_window == nullptr || Waveform() == nullptr) {
        std::fprintf(stderr, "no Bus log window\n");
        return 1;
    }
    QApplication::processEvents();
    SelectRow(NewestRow() - 5);
    if (Waveform()->Wave().quarters != (DALVO_FRAME_WORDS - 2) * 4 * 4) {
        std::fprintf(stderr, "the newest write's waveform is not the 256-word frame\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    Figures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    const bool met = figures.Check();
    log.Stop();
    return met ? 0 : 1;
}
