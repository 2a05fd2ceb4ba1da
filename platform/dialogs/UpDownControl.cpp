// UpDownControl.cpp: the up-down control.
#include "platform/dialogs/UpDownControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>
#include <charconv>

namespace dlg {

namespace {

// A held half steps at the press, again after 400 ms and then every 60 ms: the press starts the
// timer with this long interval, and the first tick puts the short one back.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 60;

// The buddy's text as a position: optional blanks, an optional sign and
// decimal digits, nothing else.
bool ParsePosition(const QString &text, long long &value)
{
    const std::string plain = text.trimmed().toStdString();
    if (plain.empty())
        return false;
    const char *begin = plain.data();
    const char *end = begin + plain.size();
    // from_chars takes a minus sign but no plus, so a plus is skipped by hand. The last test
    // refuses "+-5", which would otherwise read as -5. A lone "+" leaves an empty range, which
    // from_chars rejects.
    if (*begin == '+' && ++begin != end && *begin == '-')
        return false;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // "12a" stops at the a, so ptr falls short of end; digits beyond long long set ec. The caller
    // must ignore value when the result is false.
    return ec == std::errc{} && ptr == end;
}

} // namespace

UpDownControl::UpDownControl(DialogWindow &window, const ControlSpec &row) : Control(window, row)
{
    // Without focus of its own, a click on the arrows leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    repeat_.setInterval(kRepeatMs);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatMs);
        if (pressedDirection_ != 0)
            Step(pressedDirection_);
    });
}

void UpDownControl::AttachBuddy(Control *buddy)
{
    buddy_ = buddy;
    buddyWidget_ = buddy->Widget();
    // The control keeps its own width: 16 wide beside a buddy at x 10, width 60, it goes to x 10
    // and the buddy to x 26, width 44. A second call would take the width off again.
    if (HasStyle(Style::AlignLeft)) {
        const QRect b = buddyWidget_->geometry();
        setGeometry(b.x(), b.y(), width(), b.height());
        buddyWidget_->setGeometry(b.x() + width(), b.y(), std::max(0, b.width() - width()), b.height());
    }
    if (HasStyle(Style::ArrowKeys))
        buddyWidget_->installEventFilter(this);
}

// buddyWidget_ becomes null when the widget is destroyed, while buddy_ would dangle; every use of
// buddy_ after attaching is therefore guarded by this test.
Control *UpDownControl::GetBuddy() const { return buddyWidget_ ? buddy_ : nullptr; }

// The stored position is not clamped here; that happens at the next write, or at the next read of
// a buddy text that parses.
void UpDownControl::SetRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
}

// std::clamp needs low <= high, so a reversed range such as 100 to 0 is put in order first.
int UpDownControl::Clamp(long long value) const
{
    const long long low = std::min(lower_, upper_);
    const long long high = std::max(lower_, upper_);
    return static_cast<int>(std::clamp(value, low, high));
}

// Text that does not parse leaves the last position standing. With the range 0 to 100, "250" gives
// 100, but the buddy still shows "250" until SetPos writes.
void UpDownControl::ReadBuddy()
{
    long long value = 0;
    if (GetBuddy() && ParsePosition(QString::fromStdString(buddy_->GetWindowText()), value))
        position_ = Clamp(value);
}

int UpDownControl::GetPos()
{
    ReadBuddy();
    return position_;
}

void UpDownControl::SetPos(int position)
{
    position_ = Clamp(position);
    if (GetBuddy() && HasStyle(Style::SetBuddyInt))
        buddy_->SetWindowText(std::to_string(position_));
    // Repaints the half that mousePressEvent marked as pressed just before its Step; the position
    // itself is not painted.
    update();
}

void UpDownControl::Step(int direction)
{
    ReadBuddy();
    const int towardsUpper = upper_ >= lower_ ? 1 : -1;
    // With the range 100 to 0, up from 40 gives 39. The sum is made in long long, so a step at the
    // largest int is clamped instead of overflowing.
    SetPos(Clamp(static_cast<long long>(position_) + direction * towardsUpper));
}

void UpDownControl::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = halves[i];
        const int direction = i == 0 ? 1 : -1;
        option.state |= pressedDirection_ == direction ? QStyle::State_Sunken : QStyle::State_Raised;
        painter.drawPrimitive(QStyle::PE_PanelButtonBevel, option);
        option.rect = halves[i].adjusted(2, 1, -2, -1);
        painter.drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, option);
    }
}

void UpDownControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressedDirection_ = event->position().y() < height() / 2 ? 1 : -1;
    Step(pressedDirection_);
    repeat_.start(kFirstRepeatMs);
    event->accept();
}

void UpDownControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressedDirection_ = 0;
        repeat_.stop();
        update();
    }
    event->accept();
}

bool UpDownControl::eventFilter(QObject *watched, QEvent *event)
{
    // The filter still runs while the up-down is disabled, hence the isEnabled test. Returning
    // true keeps the key from the buddy.
    if (watched == buddyWidget_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dlg
