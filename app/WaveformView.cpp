// WaveformView.cpp: the timing diagram's painting, zoom and scroll.
#include "app/WaveformView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGutter = 44;      // the lines' names
constexpr int kEndRoom = 12;     // past the frame's end, so its last mark shows whole
constexpr int kLaneHeight = 24;
constexpr int kLaneGap = 6;
constexpr int kMostLanes = 4; // tck, tms, tdi, tdo
constexpr int kRowHeight = 18;   // the bytes or states; the marks
constexpr int kAxisHeight = 20;
constexpr double kMaxZoom = 64.0; // a bit cell 256 pixels wide
// Serves both as the least distance between ticks and as the width given to a tick's text.
constexpr int kMinTickPixels = 90;

const QColor kStartColour(30, 90, 200);
const QColor kAckColour(20, 140, 60);
const QColor kNackColour(200, 40, 40);
const QColor kUnknownColour(150, 150, 150, 110);

bool IsEvent(decode::WaveMark::Type type)
{
    return type != decode::WaveMark::Type::Byte && type != decode::WaveMark::Type::State;
}

QColor ColourOf(decode::WaveMark::Type type)
{
    switch (type) {
    case decode::WaveMark::Type::Ack: return kAckColour;
    case decode::WaveMark::Type::Nack: return kNackColour;
    default: return kStartColour;
    }
}

// "12.5 us" for a time in seconds, with the unit its step needs.
QString TimeText(double seconds, double step)
{
    struct Unit {
        double scale;
        const char *name;
    };
    static constexpr Unit kUnits[] = {{1e-9, "ns"}, {1e-6, "us"}, {1e-3, "ms"}, {1.0, "s"}};
    const Unit *unit = &kUnits[0];
    // Relies on the units rising in size: the last one not larger than the step wins, so a step of
    // 20 us is shown in us. Steps below 1 ns stay in ns.
    for (const Unit &candidate : kUnits)
        if (step >= candidate.scale)
            unit = &candidate;
    const double value = seconds / unit->scale;
    const double stepValue = step / unit->scale;
    // Decimals matter just for steps under 1 ns, such as 0.5 ns with one place, since a larger
    // unit is taken only once the step reaches it.
    const int decimals = stepValue >= 1 ? 0 : stepValue >= 0.1 ? 1 : 2;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(unit->name);
}

} // namespace

WaveformView::WaveformView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName("Waveform");
    setAccessibleName("Waveform");
    setFocusPolicy(Qt::StrongFocus);
    // Kept visible so that the height does not jump when a wave fits; minimumSizeHint counts the
    // bar's height.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(16);
    UpdateScrollBar();
}

void WaveformView::SetWaveform(decode::Waveform wave)
{
    m_wave = std::move(wave);
    m_lanes.assign(m_wave.signals.size(), {});
    for (const decode::WaveEdge &edge : m_wave.edges)
        if (edge.signal >= 0 && std::size_t(edge.signal) < m_lanes.size())
            m_lanes[std::size_t(edge.signal)].push_back({edge.quarter, edge.level});
    m_zoom = std::max(kStartZoom, WholeZoom());
    UpdateScrollBar();
    horizontalScrollBar()->setValue(0);
    updateGeometry();
    viewport()->update();
}

void WaveformView::SetEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

int WaveformView::TraceWidth() const
{
    return std::max(1, viewport()->width() - kGutter - kEndRoom);
}

double WaveformView::WholeZoom() const
{
    return m_wave.quarters > 0 ? double(TraceWidth()) / double(m_wave.quarters) : kStartZoom;
}

void WaveformView::ZoomIn()
{
    SetZoom(m_zoom * 2, TraceWidth() / 2.0);
}

void WaveformView::ZoomOut()
{
    SetZoom(m_zoom / 2, TraceWidth() / 2.0);
}

void WaveformView::ShowWhole()
{
    SetZoom(WholeZoom(), 0);
}

// The quarter under `anchorX` (pixels from the trace's left) stays there.
void WaveformView::SetZoom(double zoom, double anchorX)
{
    // std::clamp needs its lower bound not to exceed the upper. A wave of 5 quarters in 400 pixels
    // would need 80 to fill the view, so both bounds become 64.
    zoom = std::clamp(zoom, std::min(WholeZoom(), kMaxZoom), kMaxZoom);
    // Taken with the old zoom, before it is replaced. With scroll 100, anchor 200 and zoom 4 this
    // is quarter 75; at zoom 8 the new scroll is 75 * 8 - 200 = 400. The range is updated before
    // that value is set, or the old maximum could cut it off.
    const double anchorQuarter = (horizontalScrollBar()->value() + anchorX) / m_zoom;
    m_zoom = zoom;
    UpdateScrollBar();
    horizontalScrollBar()->setValue(int(std::lround(anchorQuarter * m_zoom - anchorX)));
    viewport()->update();
}

void WaveformView::UpdateScrollBar()
{
    const double length = double(m_wave.quarters) * m_zoom;
    QScrollBar *bar = horizontalScrollBar();
    // 1000 quarters at zoom 4 are 4000 pixels, so a 600 pixel trace scrolls up to 3400. A wave
    // that fits gets a range of 0.
    bar->setRange(0, std::max(0, int(std::ceil(length)) - TraceWidth()));
    bar->setPageStep(TraceWidth());
}

std::int64_t WaveformView::FirstVisibleQuarter() const
{
    return std::int64_t(std::floor(horizontalScrollBar()->value() / m_zoom));
}

std::int64_t WaveformView::VisibleQuarters() const
{
    const std::int64_t first = FirstVisibleQuarter();
    // Rounds up where the first quarter rounds down, so partly visible quarters count: zoom 4,
    // scroll 10 and width 100 give 2 to 28, which is 26 quarters.
    const auto end = std::int64_t(std::ceil((horizontalScrollBar()->value() + TraceWidth()) / m_zoom));
    return std::max<std::int64_t>(0, std::min(end, m_wave.quarters) - first);
}

void WaveformView::ScrollToQuarter(std::int64_t quarter)
{
    // Brings the quarter to the trace's left edge, except near the end, where the bar stops at its
    // maximum.
    horizontalScrollBar()->setValue(int(std::lround(double(quarter) * m_zoom)));
}

double WaveformView::XOf(std::int64_t quarter) const
{
    return kGutter + double(quarter) * m_zoom - horizontalScrollBar()->value();
}

// Room for the most lanes a bus has, so that the view keeps its height
// from one frame to the next.
QSize WaveformView::sizeHint() const
{
    return minimumSizeHint() + QSize(400, 0);
}

QSize WaveformView::minimumSizeHint() const
{
    // The height is 36 for the two rows, 120 for four lanes and 20 for the axis, plus the scroll
    // bar and the frame.
    const int frame = 2 * frameWidth();
    return {200, 2 * kRowHeight + kMostLanes * (kLaneHeight + kLaneGap) + kAxisHeight +
                     horizontalScrollBar()->sizeHint().height() + frame};
}

void WaveformView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Widening the view can leave the wave short of the right edge, so the zoom grows to fill it.
    // A closer zoom is kept.
    if (m_zoom < WholeZoom())
        m_zoom = WholeZoom();
    UpdateScrollBar();
}

void WaveformView::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels, because the gutter with the names must stay
    // in place.
    viewport()->update();
}

void WaveformView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (steps == 0)
        return;
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        SetZoom(steps > 0 ? m_zoom * 2 : m_zoom / 2, std::max(0.0, event->position().x() - kGutter));
    } else {
        QScrollBar *bar = horizontalScrollBar();
        // One wheel notch is 120 units and moves an eighth of a page: 100 pixels for a page of
        // 800. Multiplying first keeps small touchpad deltas from rounding to zero.
        bar->setValue(bar->value() - steps * bar->pageStep() / 8 / 120);
    }
    event->accept();
}

void WaveformView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomIn(); break;
    case Qt::Key_Minus: ZoomOut(); break;
    case Qt::Key_0: ShowWhole(); break;
    case Qt::Key_Home: horizontalScrollBar()->setValue(0); break;
    case Qt::Key_End: horizontalScrollBar()->setValue(horizontalScrollBar()->maximum()); break;
    // Returns before accept(), so the base class handles the arrow keys and decides what happens
    // to the rest.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette &colours = palette();
    if (!HasWave()) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    const int labelTop = 0;
    const int eventTop = kRowHeight;
    const int lanesTop = 2 * kRowHeight + kLaneGap / 2;
    const int lanesBottom = lanesTop + int(m_lanes.size()) * (kLaneHeight + kLaneGap);

    painter.save();
    painter.setClipRect(QRect(kGutter, 0, viewport()->width() - kGutter, viewport()->height()));
    PaintMarks(painter, labelTop, eventTop, lanesTop, lanesBottom);
    painter.setPen(QPen(colours.color(QPalette::Text), 1.5));
    for (std::size_t s = 0; s < m_lanes.size(); ++s)
        PaintLane(painter, m_lanes[s], lanesTop + int(s) * (kLaneHeight + kLaneGap), kLaneHeight);
    PaintAxis(painter, lanesBottom);
    painter.restore();

    // The names, over a gutter of their own that does not scroll.
    painter.fillRect(QRect(0, 0, kGutter, viewport()->height()), colours.color(QPalette::AlternateBase));
    painter.setPen(colours.color(QPalette::Text));
    for (std::size_t s = 0; s < m_wave.signals.size(); ++s)
        painter.drawText(QRect(4, lanesTop + int(s) * (kLaneHeight + kLaneGap), kGutter - 8, kLaneHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(m_wave.signals[s]));
}

void WaveformView::PaintLane(QPainter &painter, const std::vector<Level> &levels, int top, int height) const
{
    if (levels.empty())
        return;
    const std::int64_t first = FirstVisibleQuarter();
    const std::int64_t end = first + VisibleQuarters() + 1;
    // The level in force at the view's left edge, then each change in sight.
    auto at = std::upper_bound(levels.begin(), levels.end(), first,
                               [](std::int64_t quarter, const Level &level) { return quarter < level.quarter; });
    // With no change at or before the left edge there is no earlier level, and drawing starts at
    // the first change.
    if (at != levels.begin())
        --at;
    const double high = top + 2;
    const double low = top + height - 2;
    QPolygonF line;
    const QBrush unknown(kUnknownColour, Qt::BDiagPattern);
    for (; at != levels.end() && at->quarter <= end; ++at) {
        const auto next = std::next(at);
        // The ends are held one pixel outside the trace, so a level that runs on past the view
        // shows no end.
        const double x0 = std::max(XOf(at->quarter), double(kGutter) - 1);
        const double x1 = std::min(XOf(next != levels.end() ? next->quarter : m_wave.quarters),
                                   double(viewport()->width()) + 1);
        // An unknown level ends the line so far and becomes a hatched block at least one pixel
        // wide; the next known level starts a new line.
        if (at->level == 'x') {
            if (!line.isEmpty()) {
                painter.drawPolyline(line);
                line.clear();
            }
            painter.fillRect(QRectF(x0, high, std::max(1.0, x1 - x0), low - high), unknown);
            continue;
        }
        const double y = at->level == '1' ? high : low;
        // A change adds a vertical stroke: from high to low at x 100, it adds (100, high) and
        // (100, low) before the level runs on to x1.
        if (line.isEmpty() || line.back().y() != y)
            line << QPointF(x0, line.isEmpty() ? y : line.back().y()) << QPointF(x0, y);
        line << QPointF(x1, y);
    }
    if (!line.isEmpty())
        painter.drawPolyline(line);
}

void WaveformView::PaintMarks(QPainter &painter, int labelTop, int eventTop, int lanesTop, int lanesBottom) const
{
    const std::int64_t first = FirstVisibleQuarter();
    const std::int64_t end = first + VisibleQuarters();
    const QFontMetrics metrics(painter.font());
    const QColor text = palette().color(QPalette::Text);
    for (const decode::WaveMark &mark : m_wave.marks) {
        if (mark.quarter + mark.span < first || mark.quarter > end)
            continue;
        const double x0 = XOf(mark.quarter);
        const double x1 = XOf(mark.quarter + mark.span);
        const QString label = QString::fromStdString(mark.text);
        if (!IsEvent(mark.type)) {
            // A byte or a state: a box over its span, its text where it fits.
            const QRectF box(x0 + 1, labelTop + 2, std::max(1.0, x1 - x0 - 2), kRowHeight - 4);
            painter.setPen(QPen(text, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 3, 3);
            if (metrics.horizontalAdvance(label) + 6 <= box.width())
                painter.drawText(box, Qt::AlignCenter, label);
            continue;
        }
        const QColor colour = ColourOf(mark.type);
        if (mark.type == decode::WaveMark::Type::Start || mark.type == decode::WaveMark::Type::RepeatedStart ||
            mark.type == decode::WaveMark::Type::Stop) {
            // A dashed line down through the lanes where SDA moves with SCL high.
            const double x = XOf(mark.quarter) + 3 * m_zoom;
            painter.setPen(QPen(colour, 1, Qt::DashLine));
            painter.drawLine(QPointF(x, lanesTop), QPointF(x, lanesBottom));
        } else {
            painter.fillRect(QRectF(x0, lanesTop, x1 - x0, lanesBottom - lanesTop),
                             QColor(colour.red(), colour.green(), colour.blue(), 28));
        }
        painter.setPen(colour);
        const QRectF cell(x0 - 20, eventTop, x1 - x0 + 40, kRowHeight);
        if (metrics.horizontalAdvance(label) <= cell.width())
            painter.drawText(cell, Qt::AlignCenter, label);
    }
}

void WaveformView::PaintAxis(QPainter &painter, int top) const
{
    // Four quarters make one clock period, so 100 kHz gives 2.5 us each. A clock of 0 is treated
    // as 1 Hz to avoid dividing by zero.
    const double quarterSeconds = 1.0 / (4.0 * double(m_wave.clockHz != 0 ? m_wave.clockHz : 1));
    // A step of 1, 2 or 5 times a power of ten seconds, ticks at least
    // kMinTickPixels apart.
    const double minimum = kMinTickPixels / m_zoom * quarterSeconds;
    // At 100 kHz and zoom 4 the minimum is 22.5 quarters, or 56.25 us. The power of ten is 10 us;
    // 10, 20 and 50 are too small, so the step is 100 us, which is 160 pixels.
    double step = std::pow(10.0, std::floor(std::log10(minimum)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (step * factor >= minimum) {
            step *= factor;
            break;
        }
    const double stepQuarters = step / quarterSeconds;
    const QColor colour = palette().color(QPalette::PlaceholderText);
    painter.setPen(colour);
    painter.drawLine(QPointF(kGutter, top), QPointF(viewport()->width(), top));
    // Rounded down, so the first tick may lie left of the trace, where the clip hides its line but
    // the end of its text can still show.
    const double firstTick = std::floor(double(FirstVisibleQuarter()) / stepQuarters);
    for (double tick = firstTick;; ++tick) {
        // Computed from the tick's number rather than by adding steps, so rounding errors do not
        // build up along the axis.
        const double quarter = tick * stepQuarters;
        const double x = kGutter + quarter * m_zoom - horizontalScrollBar()->value();
        if (x > viewport()->width() || quarter > double(m_wave.quarters))
            break;
        painter.drawLine(QPointF(x, top), QPointF(x, top + 4));
        painter.drawText(QRectF(x + 3, top, kMinTickPixels, kAxisHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         TimeText(tick * step, step));
    }
}
