// The graph area of the form. It keeps the last drawing as an image, so the picture survives being
// covered and uncovered; a repaint only copies it.
#ifndef ZOR_MONITOR_GRAPHWIDGET_H
#define ZOR_MONITOR_GRAPHWIDGET_H

#include <QImage>
#include <QWidget>

#include "GraphScene.h"

namespace zor {

class GraphWidget : public QWidget {
    Q_OBJECT

public:
    explicit GraphWidget(QWidget* parent = nullptr);

    // Renders scene at the widget's current size (its width and height stand in for the scene's) and
    // schedules a repaint.
    void Draw(const GraphScene& scene);

    // The last drawing; null before the first.
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHWIDGET_H
