// The review window's plot: shows the picture of the span (the same PaintReview that exports and zor-cli
// plot use) and turns the pointer into moves: the wheel zooms at the pointer, a drag pans, a drag with
// Shift (or the right button) zooms to the span dragged over. The window owns the records and the span.
#ifndef ZOR_MONITOR_REVIEW_REVIEWPLOT_H
#define ZOR_MONITOR_REVIEW_REVIEWPLOT_H

#include <QWidget>

#include <optional>

#include "ReviewPainter.h"

namespace zor::review {

class ReviewPlot : public QWidget {
    Q_OBJECT

public:
    explicit ReviewPlot(QWidget* parent = nullptr);

    // Shows picture from the next paint on (main null: an empty plot that invites opening a record).
    void Show(const ReviewPicture& picture);
    // The time under the pointer while it is over the plot.
    std::optional<double> PointerTime() const;
    // The time at a widget position's column, on the span shown.
    double TimeAtX(double x) const;

signals:
    void ZoomAt(double time, double factor);
    void PanBy(double fraction);
    void ShowTimes(double from, double to);
    void PointerMoved(std::optional<double> time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ReviewPicture m_picture;
    std::optional<double> m_pointerX;
    enum class Drag { None, Pan, Span } m_drag = Drag::None;
    double m_dragStartX = 0.0;
    double m_dragLastX = 0.0;
};

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_REVIEWPLOT_H
