/*
 * Paints the picture last handed to Show and turns mouse events into signals that carry times,
 * zoom factors and fractions of the width. It never changes the span itself: whoever receives a
 * signal works out the new span and calls Show again, and until then TimeAtX answers on the old
 * one. A press fixes the kind of drag, moves act on it and the release ends it.
 */
#include "ReviewPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace zor::review {
namespace {

constexpr double kWheelStep = 0.8;  // one notch of the wheel shows this share of the span
const QColor kDragShade(0x30, 0x60, 0xC0, 0x40);

}  // namespace

ReviewPlot::ReviewPlot(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then leaves the old pixels in place, so each paint has to cover the whole widget; the
    // empty plot fills itself white for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReviewPlot::Show(const ReviewPicture& picture) {
    // The copy takes over pointers to the series, so these must live until the next Show.
    m_picture = picture;
    update();
}

double ReviewPlot::TimeAtX(double x) const {
    const QRect area = PlotAreaOf(size());
    const ViewSpan& span = m_picture.span;
    // With a plot area 500 wide from x 50 and a span of 10 to 20 s, x 300 gives 15 s.
    return span.timeFrom + (x - area.left()) / area.width() * span.Duration();
}

std::optional<double> ReviewPlot::PointerTime() const {
    if (!m_pointerX || m_picture.main == nullptr) return std::nullopt;
    return TimeAtX(*m_pointerX);
}

// The picture is drawn straight into the window's memory: drawn into an image of its own first, copying
// that image into the window cost half as much again as drawing it. Moves that come faster than the
// window paints are drawn once.
void ReviewPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.main == nullptr) {
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(), Qt::AlignCenter,
                         tr("Open a record file (Ctrl+O) or a journal run (Ctrl+R), or drop a record file here."));
        return;
    }
    PaintReview(painter, size(), m_picture);
    if (m_drag == Drag::Span) {
        const QRect area = PlotAreaOf(size());
        const double left = std::min(m_dragStartX, m_dragLastX);
        painter.fillRect(QRectF(left, area.top(), std::fabs(m_dragLastX - m_dragStartX), area.height()), kDragShade);
    }
}

void ReviewPlot::wheelEvent(QWheelEvent* event) {
    if (m_picture.main == nullptr) return;
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) return;
    // One notch up gives 0.8 and one down 1 / 0.8 = 1.25, so equal turns cancel; half a notch
    // gives about 0.89.
    emit ZoomAt(TimeAtX(event->position().x()), std::pow(kWheelStep, notches));
    event->accept();
}

void ReviewPlot::mousePressEvent(QMouseEvent* event) {
    if (m_picture.main == nullptr) return;
    const bool span = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (!span && event->button() != Qt::LeftButton) return;
    m_drag = span ? Drag::Span : Drag::Pan;
    m_dragStartX = m_dragLastX = event->position().x();
    if (!span) setCursor(Qt::ClosedHandCursor);
}

void ReviewPlot::mouseMoveEvent(QMouseEvent* event) {
    m_pointerX = event->position().x();
    if (m_drag == Drag::Pan) {
        const double moved = event->position().x() - m_dragLastX;
        m_dragLastX = event->position().x();
        // Each move counts from the one before: 50 pixels to the right on a width of 500 sends
        // -0.1, towards earlier times.
        emit PanBy(-moved / PlotAreaOf(size()).width());
    } else if (m_drag == Drag::Span) {
        m_dragLastX = event->position().x();
        update();
    }
    emit PointerMoved(PointerTime());
}

void ReviewPlot::mouseReleaseEvent(QMouseEvent* event) {
    const Drag drag = m_drag;
    m_drag = Drag::None;
    unsetCursor();
    if (drag == Drag::Span) {
        // The drag is already over here, so this paint takes the shade away.
        update();
        // A click without a drag zooms nowhere.
        if (std::fabs(event->position().x() - m_dragStartX) >= 3) {
            emit ShowTimes(TimeAtX(m_dragStartX), TimeAtX(event->position().x()));
        }
    }
}

void ReviewPlot::leaveEvent(QEvent*) {
    m_pointerX.reset();
    emit PointerMoved(std::nullopt);
}

}  // namespace zor::review
