// WaveformView.h: a frame's bus lines as a timing diagram (decode/Waveform.h):
// a lane per line (scl and sda, or tck, tms, tdi and tdo), the bytes or TAP
// states above, START, STOP and acknowledges marked, the bus clock's time
// below; zoomed about the middle or the pointer, scrolled along the time.
// Painting reads only what is in sight.
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <vector>

#include "decode/Waveform.h"

class QPainter;

class WaveformView final : public QAbstractScrollArea {
public:
    explicit WaveformView(QWidget *parent = nullptr);

    // Shows `wave` from its start; an empty one (no quarter) shows nothing
    // but `emptyText`.
    void SetWaveform(decode::Waveform wave);
    void SetEmptyText(const QString &text);
    const decode::Waveform &Wave() const { return m_wave; }
    bool HasWave() const { return m_wave.quarters > 0; }

    // Pixels a quarter of a clock period takes.
    double Zoom() const { return m_zoom; }
    void ZoomIn();  // twice the pixels, about the middle of the view
    void ZoomOut(); // half, no further than the whole frame in sight
    void ShowWhole();
    // The quarters in sight: from FirstVisibleQuarter on, VisibleQuarters of
    // them (no further than the frame's end).
    std::int64_t FirstVisibleQuarter() const;
    std::int64_t VisibleQuarters() const;
    void ScrollToQuarter(std::int64_t quarter);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The zoom a waveform starts with: a bit cell 16 pixels wide.
    static constexpr double kStartZoom = 4.0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Level {
        std::int64_t quarter;
        char level;
    };

    int TraceWidth() const; // the viewport less the names' gutter and the room after the end
    double WholeZoom() const;
    void SetZoom(double zoom, double anchorX);
    void UpdateScrollBar();
    double XOf(std::int64_t quarter) const;

    void PaintAxis(QPainter &painter, int top) const;
    void PaintLane(QPainter &painter, const std::vector<Level> &levels, int top, int height) const;
    void PaintMarks(QPainter &painter, int labelTop, int eventTop, int lanesTop, int lanesBottom) const;

    decode::Waveform m_wave;
    std::vector<std::vector<Level>> m_lanes; // per signal, in time order
    QString m_emptyText;
    double m_zoom = kStartZoom;
};
