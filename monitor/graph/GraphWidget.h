// The graph area of the form. It keeps the last drawing as an image, so the picture survives being
// covered and uncovered; a repaint only copies it.
#ifndef ZOR_MONITOR_GRAPHWIDGET_H
#define ZOR_MONITOR_GRAPHWIDGET_H

#include <QImage>
#include <QWidget>

#include "GraphBlocks.h"
#include "GraphScene.h"

namespace zor {

class GraphWidget : public QWidget {
    Q_OBJECT

public:
    explicit GraphWidget(QWidget* parent = nullptr);

    // Renders scene at the widget's current size and device pixel ratio (they stand in for the scene's)
    // and schedules a repaint.
    void Draw(const GraphScene& scene);
    // The same picture after points were appended to the values of the last drawing: the points below
    // its count must hold what they held then. Costs about the same however many points there are.
    void DrawAppended(const GraphScene& scene);

    // The last drawing, in device pixels with the widget's device pixel ratio; null before the first.
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Render(const GraphScene& scene);

    QImage m_image;
    SceneBlocks m_blocks;
};

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHWIDGET_H
